/*
 * Maps an image code to its header format by a linear search of a fixed table; the returned
 * pointer refers to static storage and stays valid for the program's life, and codes absent from
 * the table give nullptr.
 */
#include "camera/image/header_format.h"

namespace zarvex {

const HeaderFormat* FindHeaderFormat(ImageCode code) {
  static constexpr HeaderFormat kFormats[] = {
      {image_code::kHeader17, 0x16, 0x22, 16, 2}, {image_code::kHeader19, 0x16, 0x22, 16, 2},
      {image_code::kHeader1B, 0x16, 0x22, 16, 2}, {image_code::kHeader1A, 0x16, 0x22, 16, 2},
      {image_code::kHeader1C, 0x16, 0x22, 16, 2}, {image_code::kHeader16, 0x16, 0x20, 15, 2},
      {image_code::kHeader26, 0x1A, 0x2A, 20, 4},
  };
  for (const HeaderFormat& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}

}  // namespace zarvex
