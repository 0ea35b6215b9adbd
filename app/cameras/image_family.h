// The station's quick look at an image before a download: which family it seems to be for,
// and whether that suits the selected chip. Looser than the library's classifier, and used
// only to warn the operator.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zarvex::app {

// The family letter of an image; reads past the end see 0xFF.
char QuickImageFamily(const uint8_t* bytes, size_t length);

// False when the image plainly belongs to another chip than `chipCode`.
bool ImageSuitsChip(const uint8_t* bytes, size_t length, char chipCode);

}  // namespace zarvex::app
