// The header formats (byte 0 is 0x89): the big-endian u16 at 4 is H, the start of a table of
// big-endian u16 pointers. From H the format reaches its descriptor record T (two bytes, then
// a USB device descriptor, then a second record 0x14 further), its string sector, its string
// records (table entry index + bias) and its sub-version just before H.
#pragma once
#include <cstdint>

#include "camera/image/classify_image.h"
#include "camera/image/image_view.h"

namespace zarvex {

struct HeaderFormat {
  ImageCode code;
  int descriptorField;     // T = u16 at H + this
  int stringSectorField;   // string-sector offset = u16 at H + this
  int recordBias;          // string record of index i = u16 at H + 2 (i + bias)
  int subVersionBeforeH;   // sub-version = u16 at H - this
};

// nullptr for codes that are not header formats.
const HeaderFormat* FindHeaderFormat(ImageCode code);

inline ImageView::Pos HeaderOf(ImageView image) { return image.Be16(4); }
inline ImageView::Pos DescriptorRecordOf(ImageView image, const HeaderFormat& format) {
  return image.Be16(HeaderOf(image) + format.descriptorField);
}

}  // namespace zarvex
