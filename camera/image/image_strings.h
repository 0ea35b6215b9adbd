// The descriptor strings an image carries (kind 1 manufacturer, 2 product, 3 serial number):
// where its string sector lies, which string index its device descriptor gives each kind, and
// the text itself, whatever the format keeps them in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "camera/image/image_view.h"
#include "zarvex/image.h"

namespace zarvex {

// The string kinds, the text limit and the readers of an image as loaded
// (GetFWManufacturerString ...) are public (zarvex/image.h); these read a payload.

// The string sector: fixed for two plain formats, from the header for the header formats,
// the custom sector for the code-bank and prefixed formats. 1 with offset 0 when the format
// has none (or the header's offset is not 4 KB aligned); 0x8000FFFF for an unknown format.
Status GetStringSectorOffset(const uint8_t* image, size_t length, uint32_t* offset);
Status GetStringSectorOffset(ImageView image, uint32_t* offset);

// The string index of kind 1..3; 1 with index 0 when the format has none.
Status GetStringIndexFromBin(const uint8_t* image, size_t length, int kind, uint8_t* index);
Status GetStringIndexFromBin(ImageView image, int kind, uint8_t* index);

// The text of kind 1..3 as a NUL-terminated single-byte string of at most 32 characters,
// cut to capacity. *text is cleared first. 0x80004001 when the image has no such string.
Status GetStringFromBin(const uint8_t* image, size_t length, int kind, char* text, size_t capacity);
Status GetStringFromBin(ImageView image, int kind, char* text, size_t capacity);

// The SN record at 0x300 of a string sector or of a camera's custom data: byte 2 is its
// descriptor length ((characters + 1) x 2), the UTF-16LE text from byte 4. kNone (text
// untouched) when the length is 0, kDamaged when it is no record's length (1, 0xFF), else
// the text, cut to capacity.
enum class SNRecordState { kText, kNone, kDamaged };
SNRecordState ReadSNRecord(ImageView sector, char* text, size_t capacity);

}  // namespace zarvex
