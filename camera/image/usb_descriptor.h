// The USB device descriptors that images carry, found by their first bytes: length 18, type 1,
// USB 2.00 (or 1.00), class 0xEF/2/1 and 64-byte packets. Inside a descriptor starting at i the
// vendor ID is the little-endian u16 at i+8, the product ID at i+10 and the BCD at i+12.
#pragma once
#include <cstdint>
#include <optional>

#include "camera/image/image_view.h"

namespace zarvex::usb_descriptor {

inline constexpr int kVendorOffset = 8;
inline constexpr int kProductOffset = 10;
inline constexpr int kBcdOffset = 12;

// The boot loader's own descriptor: vendor 0x3C71, product 0x5305, BCD 0xBEEF or higher.
inline constexpr uint16_t kBootLoaderVendor = 0x3C71;
inline constexpr uint16_t kBootLoaderProduct = 0x5305;
inline constexpr uint16_t kBootLoaderMinBcd = 0xBEEF;

enum class UsbVersion { kTwoOnly, kEither };

// The eight bytes 0x12 0x01 0x00 0x02 0xEF 0x02 0x01 0x40 at pos; with kEither the third
// byte may also be 0x01.
bool HasPrefix(ImageView image, ImageView::Pos pos, UsbVersion version);

bool IsBootLoader(ImageView image, ImageView::Pos pos);

// The position of the nth (0-based) descriptor whose prefix starts in [begin, end), if any.
std::optional<ImageView::Pos> FindNth(ImageView image, ImageView::Pos begin, ImageView::Pos end, UsbVersion version,
                                      int nth);

}  // namespace zarvex::usb_descriptor
