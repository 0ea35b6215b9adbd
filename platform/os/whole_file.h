// Reading a file whole, bounded. Everything the library and the bench read in one piece
// (settings, bench files, flash files, extension files, string files) goes through here, so
// that a device, a pipe or a huge file is refused before a byte is read.
#pragma once
#include <cstdint>
#include <string>

namespace zarvex::platform {

// The ordinary bound: far above any settings, bench, string or extension file.
inline constexpr uint64_t kWholeFileLimit = 16u * 1024 * 1024;

struct WholeFile {
  enum class Outcome { kRead, kMissing, kCannotOpen, kNotRegular, kTooLarge, kCannotRead };
  Outcome outcome = Outcome::kCannotOpen;
  std::string bytes;  // the contents when read
  int errorNumber = 0;  // the system's error of a failed open or read, else 0
  std::string reason;   // what happened, in the system's own words where it has them

  bool ok() const { return outcome == Outcome::kRead; }
};

// Reads `path` whole when it is a regular file of at most `limit` bytes. A pipe or device is
// never read (a pipe is not even waited on), and a file that grows past the limit while it
// is read is refused all the same.
WholeFile ReadWholeFile(const std::string& path, uint64_t limit = kWholeFileLimit);

}  // namespace zarvex::platform
