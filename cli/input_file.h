// Every file the command line reads whole (images, bench files, flash descriptions) goes
// through here: a device or a pipe could grow without end, and a huge file would be loaded
// whole, so only regular files up to a limit are read, and a refusal says why in the
// system's own words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zarvex::cli {

// Why a file was not read: the path, the system's error number (0 when the file was refused
// for what it is rather than for a system error) and a message naming both.
struct FileProblem {
  std::string path;
  int error = 0;
  std::string message;
};

// True when `path` is a regular file of at most `limit` bytes; else *problem says why.
bool CheckInputFile(const std::string& path, size_t limit, FileProblem* problem);

// Reads the whole file after CheckInputFile.
bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, FileProblem* problem);

}  // namespace zarvex::cli
