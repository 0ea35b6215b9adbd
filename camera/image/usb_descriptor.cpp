/*
 * Recognises USB device descriptors inside an image by their fixed leading bytes. It tells the
 * boot loader's descriptor apart by its IDs and version, and it scans a range for the nth
 * descriptor.
 */
#include "camera/image/usb_descriptor.h"

#include <algorithm>

namespace zarvex::usb_descriptor {

bool HasPrefix(ImageView image, ImageView::Pos pos, UsbVersion version) {
  if (image.At(pos) != 0x12 || image.At(pos + 1) != 0x01) return false;
  const uint8_t minor = image.At(pos + 2);
  if (minor != 0x00 && !(version == UsbVersion::kEither && minor == 0x01)) return false;
  return image.Matches(pos + 3, {0x02, 0xEF, 0x02, 0x01, 0x40});
}

bool IsBootLoader(ImageView image, ImageView::Pos pos) {
  return image.Le16(pos + kVendorOffset) == kBootLoaderVendor && image.Le16(pos + kProductOffset) == kBootLoaderProduct &&
         image.Le16(pos + kBcdOffset) >= kBootLoaderMinBcd;
}

std::optional<ImageView::Pos> FindNth(ImageView image, ImageView::Pos begin, ImageView::Pos end, UsbVersion version,
                                      int nth) {
  // Past the view nothing but 0xFF can be read, so no descriptor starts there.
  end = std::min<ImageView::Pos>(end, static_cast<ImageView::Pos>(image.size()));
  // A negative begin starts the scan at 0.
  for (ImageView::Pos i = std::max<ImageView::Pos>(begin, 0); i < end; ++i) {
    // nth counts down at each match, so nth 1 returns the second match; a negative nth never
    // returns a position.
    if (HasPrefix(image, i, version) && nth-- == 0) return i;
  }
  return std::nullopt;
}

}  // namespace zarvex::usb_descriptor
