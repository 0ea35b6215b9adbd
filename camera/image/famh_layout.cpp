/*
 * Reads CoreFamH images: the FW type comes from the prefix or code signature, the code offset from
 * the current slot of a byte-swapped prefix copy, and the custom sector from an address in the
 * code header. Each lookup depends on the one before it, so a type failure ends the offset and
 * sector lookups too. The byte-pointer overloads only reject null pointers and wrap an ImageView.
 * SwapPrefix turns a copy into native order so ReadNative32 can read slot fields directly.
 */
#include "camera/image/famh_layout.h"

#include <algorithm>

#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;

void ReverseBytes(uint8_t* p, size_t n) { std::reverse(p, p + n); }

// Native order after SwapPrefix is the hosts' little-endian order.
uint32_t ReadNative32(const uint8_t* p) {
  // Little-endian assembly: bytes 00 80 00 00 give 0x8000.
  return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace

Status GetFWType_FamH(ImageView bytes, uint8_t* type, size_t length) {
  if (!type) return status::kInvalidArg;
  if (famh::HasPrefixSignature(bytes)) {
    // A length of 0 marks a camera sector, so only the current-slot byte decides there; an image
    // longer than the 0x3000 prefix unit holds code beyond it and is kExtSecure even with no
    // current slot.
    const bool withCode = (length != 0 && length > famh::kPrefixUnit) || bytes.At(famh::kCodeCurrOffset) != famh::kNoSlot;
    *type = withCode ? famh::kExtSecure : famh::kExtOnly;
    return status::kOk;
  }
  if (famh::HasCodeSignature(bytes)) {
    *type = bytes.Be32(famh::kAttributeAddress) == 0 ? famh::kSecureCode : famh::kNonSecureCode;
    return status::kOk;
  }
  return status::kInvalidArg;
}

Status GetFWCodeOffset_FamH(const uint8_t* image, size_t length, uint32_t* offset) {
  if (!image || !offset) return status::kInvalidArg;
  return GetFWCodeOffset_FamH(ImageView{image, length}, offset);
}

Status GetFWCodeOffset_FamH(ImageView image, uint32_t* offset) {
  if (!offset) return status::kInvalidArg;
  uint8_t type = 0;
  if (Status s = GetFWType_FamH(image, &type, image.size()); s != status::kOk) return s;
  if (type != famh::kExtSecure) {
    *offset = 0;
    return status::kOk;
  }
  uint8_t prefix[famh::kPrefixSize];
  image.CopyOut(0, prefix, sizeof prefix);
  // SwapPrefix leaves byte kCodeCurrOffset as it is, so the current slot reads the same before and
  // after the swap.
  SwapPrefix(prefix);
  const uint8_t current = prefix[famh::kCodeCurrOffset];
  const int slot = current == famh::kNoSlot ? 0 : current;
  if (slot >= famh::kSlotsInPrefix) {
    // The prefix has room for two slots only; a larger index is a damaged prefix, not an
    // address to look for beyond it.
    LOG_ERR("Prefix selects slot %d, which it does not hold\r\n", slot);
    return status::kUnexpected;
  }
  *offset = ReadNative32(prefix + famh::kFirstSlot + famh::kSlotSize * slot + famh::kSlotAddress);
  return status::kOk;
}

Status GetFWCustomSector_FamH(const uint8_t* image, size_t length, uint32_t* position) {
  if (!image || !position) return status::kInvalidArg;
  return GetFWCustomSector_FamH(ImageView{image, length}, position);
}

Status GetFWCustomSector_FamH(ImageView image, uint32_t* position) {
  if (!position) return status::kInvalidArg;
  const ImageCode code = ClassifyImageHead(image);
  uint32_t codeOffset = 0;
  if (Status s = GetFWCodeOffset_FamH(image, &codeOffset); s != status::kOk) return s;
  if (code != image_code::kFamH) {
    *position = 0;
    return status::kNotImplemented;
  }
  const Pos length = static_cast<Pos>(image.size());
  Pos p = image.Address20(codeOffset + famh::kCustomSectorAddress);
  // Example: a 0x20000-byte image whose header gives 0x21000 is below 0x20000 + 0x3000 and not
  // below 0x3000, so p becomes 0x1E000.
  if (p > length) {
    // A code-only image lacks the first 0x3000 flash bytes: an address past it is moved back.
    if (p >= length + static_cast<Pos>(famh::kPrefixUnit) || p < static_cast<Pos>(famh::kPrefixUnit)) {
      *position = 0;
      return status::kNotImplemented;
    }
    p -= famh::kPrefixUnit;
  }
  if (custom_sector::HasMarker(image, p)) {
    *position = static_cast<uint32_t>(p);
    return status::kOk;
  }
  // A second try treats the address as relative to the code image, which needs more than ten bytes
  // left after q.
  const Pos q = p + codeOffset;
  if (q + 10 >= length) {
    *position = 0;
    return status::kNotImplemented;
  }
  // Success is returned whether or not this marker is found.
  if (custom_sector::HasMarker(image, q)) *position = static_cast<uint32_t>(q);
  return status::kOk;
}

Status GetFWPrefixAttrAddr(const uint8_t* image, size_t length, uint32_t* address) {
  if (!image || !address) return status::kInvalidArg;
  *address = 0;
  const ImageView view{image, length};
  if (ClassifyImage(view) != image_code::kFamH) return status::kNoInterface;
  const uint32_t value = view.Be32(famh::kAttributeAddress);
  // Both a zero and an all-ones value count as no record.
  if (value == 0 || value == 0xFFFFFFFF) return status::kNotImplemented;
  *address = value & 0xFFFFF;
  return status::kOk;
}

void SwapPrefix(uint8_t prefix[famh::kPrefixSize]) {
  ReverseBytes(prefix, 2);
  ReverseBytes(prefix + 2, 4);
  // The count byte at 6 is never swapped, so the same count governs both directions; the clamp
  // keeps a count of 0xFF inside the 100 bytes.
  const int slots = std::min<int>(prefix[famh::kSlotCountOffset], famh::kSlotsInPrefix);
  for (int k = 0; k < slots; ++k) {
    uint8_t* slot = prefix + famh::kFirstSlot + famh::kSlotSize * k;
    // The three 4-byte fields per slot are reversed; the rest of the slot stays in flash order.
    ReverseBytes(slot, 4);
    ReverseBytes(slot + 4, 4);
    ReverseBytes(slot + 8, 4);
  }
}

}  // namespace zarvex
