// The files the commands write (sealed and opened images, sealed flash descriptions).
#pragma once
#include <cstddef>
#include <string>

namespace zarvex::cli {

// Creates or truncates path and writes the bytes. False unless every byte reached the file:
// the check comes after closing, where a full disk shows for a small file still buffered.
bool WriteOutputFile(const std::string& path, const void* data, size_t size);

}  // namespace zarvex::cli
