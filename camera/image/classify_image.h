// Which of the sixteen image formats a byte buffer holds, decided from a handful of bytes at
// fixed offsets. The letters are shared with the chip codes but name formats, not chips.
#pragma once
#include <cstddef>
#include <cstdint>

#include "camera/image/image_view.h"

namespace zarvex {

using ImageCode = uint8_t;

namespace image_code {
inline constexpr ImageCode kPlainAt8000 = 'c';
inline constexpr ImageCode kPlainAtB701 = 'd';
inline constexpr ImageCode kPlainAt6781 = 'e';
inline constexpr ImageCode kBootLoader = 'f';
inline constexpr ImageCode kHeader17 = 'g';
inline constexpr ImageCode kHeader16 = 'h';
inline constexpr ImageCode kHeader26 = 'i';
inline constexpr ImageCode kModel5311 = 'j';
inline constexpr ImageCode kFamD = 'k';
inline constexpr ImageCode kHeader19 = 'l';
inline constexpr ImageCode kIt18K = 'm';
inline constexpr ImageCode kHeader1B = 'n';
inline constexpr ImageCode kHeader1A = 'o';
inline constexpr ImageCode kHeader1C = 'p';
inline constexpr ImageCode kFamH = 'q';
inline constexpr ImageCode kUnknown = 'r';
}  // namespace image_code

// Never fails and never reads outside [bytes, bytes + length): positions past the end read
// as 0xFF. The length itself matters too (the 18 KB format and the fixed-offset formats).
ImageCode ClassifyImage(const uint8_t* bytes, size_t length);
ImageCode ClassifyImage(ImageView image);

// Classification of the first 0x3000 bytes only, as the custom-sector lookups use it.
inline constexpr size_t kClassifyHeadLength = 0x3000;
inline ImageCode ClassifyImageHead(ImageView image) { return ClassifyImage(image.Prefix(kClassifyHeadLength)); }

}  // namespace zarvex
