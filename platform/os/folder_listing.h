// The files of a folder with their three times, as the system's directory search reports them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zarvex::platform {

struct FolderEntry {
  std::string name;  // without the folder
  bool directory = false;
  // Whole seconds since the epoch. Creation is the birth time where the file system keeps
  // one, else the last status change.
  int64_t writeTime = 0;
  int64_t creationTime = 0;
  int64_t accessTime = 0;
};

// Every entry except "." and "..", sorted by name so that "the first one listed" is the same
// on every file system. A missing or unreadable folder lists nothing.
std::vector<FolderEntry> ListFolder(const std::string& folder);

}  // namespace zarvex::platform
