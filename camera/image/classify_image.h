// Which of the sixteen image formats a byte buffer holds, decided from a handful of bytes at
// fixed offsets; the codes and the pointer form are public (zarvex/image.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "camera/image/image_view.h"
#include "zarvex/image.h"

namespace zarvex {

// ClassifyImage (zarvex/image.h) on a view.
ImageCode ClassifyImage(ImageView image);

// Classification of the first 0x3000 bytes only, as the custom-sector lookups use it.
inline constexpr size_t kClassifyHeadLength = 0x3000;
inline ImageCode ClassifyImageHead(ImageView image) { return ClassifyImage(image.Prefix(kClassifyHeadLength)); }

}  // namespace zarvex
