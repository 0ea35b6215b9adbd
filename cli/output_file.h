// The files the commands write (sealed and opened images, sealed flash descriptions).
#pragma once
#include <cstddef>
#include <string>

#include "cli/input_file.h"

namespace zarvex::cli {

// Creates or truncates path and writes the bytes. False with *problem unless every byte
// reached the file: the check includes closing, where a full disk shows for a small file.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem);

// The same through a temporary file beside `path` that is renamed over it only once every byte
// is written, so a failure never leaves a partial file under that name.
bool ReplaceOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem);

}  // namespace zarvex::cli
