// The 4 KB custom sector both code-bank and prefixed images carry: the "KRIV" marker, a
// table of the three descriptor strings, the USB device descriptor and the sub-version.
#pragma once
#include <cstdint>

#include "camera/image/image_view.h"

namespace zarvex::custom_sector {

inline constexpr uint32_t kSize = 0x1000;
inline constexpr int kStringEntry = 0x42;      // 20-bit address of string kind 1; kind n at + 6 (n - 1)
inline constexpr int kStringEntryStride = 6;   // the entry's length byte is the byte before it
inline constexpr int kDescriptor = 0x80;       // USB device descriptor
inline constexpr int kVendor = 0x88;
inline constexpr int kProduct = 0x8A;
inline constexpr int kBcd = 0x8C;
inline constexpr int kStringIndex = 0x8D;      // + kind: iManufacturer, iProduct, iSerialNumber
inline constexpr int kSubVersion = 0x92;
inline constexpr int kSNRecord = 0x300;

inline bool HasMarker(ImageView image, ImageView::Pos pos) { return image.Matches(pos, "KRIV"); }

}  // namespace zarvex::custom_sector
