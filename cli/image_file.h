// Image files as the image commands read them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace zarvex::cli {

// Reads an image file whole (at most the library's image limit); false after reporting the
// file problem.
bool ReadImageFile(Context& context, const std::string& path, std::vector<uint8_t>* bytes);

// The library takes a null pointer for a missing image, so an empty file, whose vector may
// hold none, is handed over as a valid pointer to no bytes.
const uint8_t* BytesOf(const std::vector<uint8_t>& file);

}  // namespace zarvex::cli
