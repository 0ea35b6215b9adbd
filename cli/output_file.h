// The files the commands write (sealed and opened images, sealed flash descriptions).
#pragma once
#include <cstddef>
#include <string>

#include "cli/input_file.h"

namespace zarvex::cli {

// Creates or truncates path and writes the bytes. False with *problem unless every byte
// reached the file: the check includes closing, where a full disk shows for a small file.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem);

// Writes the bytes to a scratch file beside path and renames it over path: a failure or a
// crash on the way leaves whatever was at path as it was. False with *problem otherwise.
bool ReplaceOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem);

}  // namespace zarvex::cli
