/*
 * Tests bytes at fixed offsets in a fixed order and returns the first match, so the order settles
 * images that pass several tests. Only after all of them does it search for a bootloader
 * descriptor, byte by byte below 0x2000, then through FindNth over 0x2000 to 0x5000.
 */
#include "camera/image/classify_image.h"

#include "camera/image/usb_descriptor.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;

bool IsBootLoaderDescriptorAt(ImageView image, Pos i) {
  return usb_descriptor::HasPrefix(image, i, usb_descriptor::UsbVersion::kTwoOnly) && usb_descriptor::IsBootLoader(image, i);
}

}  // namespace

namespace code = image_code;

ImageCode ClassifyImage(const uint8_t* bytes, size_t length) { return ClassifyImage(ImageView{bytes, length}); }

ImageCode ClassifyImage(ImageView image) {
  const size_t length = image.size();

  // Checked first: the two bytes at 0x100 win over any header at offset 0.
  if (image.Matches(0x100, {0x95, 0x27})) return code::kFamH;

  if (image.At(0) == 0x89 && image.At(1) >= 0x19 && image.At(1) <= 0x1B) {
    // Only a 0x4800-byte image with "IT" at 0x3E is kIt18K; other 0x19 to 0x1B headers go by their
    // second byte.
    if (image.Matches(0x3E, "IT") && length == 0x4800) return code::kIt18K;
    switch (image.At(1)) {
      case 0x1B: return code::kHeader1B;
      case 0x1A: return code::kHeader1A;
      default: return code::kHeader19;
    }
  }

  if (image.Matches(0x0B, "5311")) return code::kModel5311;
  if (image.Matches(6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) return code::kModel5311;

  // The remaining 0x89 headers are reached only if neither 5311 test matched.
  if (image.At(0) == 0x89) {
    switch (image.At(1)) {
      case 0x1C: return code::kHeader1C;
      case 0x17:
      case 0x18: return code::kHeader17;
      // A 0x16 header becomes kPlainAt6781 when byte 0x6781 is 0x12.
      case 0x16: return image.At(0x6781) == 0x12 ? code::kPlainAt6781 : code::kHeader16;
      case 0x26: return code::kHeader26;
      default: break;
    }
  }

  if (image.Matches(0x100, "CY") || (image.Matches(0x100, {0, 0}) && image.Matches(0x7100, "CY")) ||
      image.Matches(0x100, "DZ")) {
    return code::kFamD;
  }

  if (length > 0x8000 && image.At(0x8000) == 0x12) return code::kPlainAt8000;
  if (length > 0xB701 && image.At(0xB701) == 0x12) return code::kPlainAtB701;
  if (length > 0x6781 && image.At(0x6780) == 0 && image.Matches(0x6781, {0x12, 0x12, 0x01, 0x00, 0x02, 0xEF})) {
    return code::kPlainAt6781;
  }

  for (Pos i = 0; i < 0x2000 && image.Contains(i); ++i) {
    if (IsBootLoaderDescriptorAt(image, i)) return code::kBootLoader;
  }
  if (usb_descriptor::FindNth(image, 0x2000, 0x5000, usb_descriptor::UsbVersion::kTwoOnly, 0)) return code::kBootLoader;

  return code::kUnknown;
}

}  // namespace zarvex
