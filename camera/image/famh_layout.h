// The prefixed and code-only image layout of the CoreFamH family, image side: a 100-byte
// prefix (signature 0x95 0x28) that selects one of its code slots, the boot code behind it,
// and code images whose header (signature 0x95 0x27 at 0x100) points at an attribute record
// and a custom sector. All fields are big-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#include "camera/image/image_view.h"
#include "zarvex/image.h"

namespace zarvex {

namespace famh {
inline constexpr size_t kPrefixSize = 100;
inline constexpr size_t kPrefixUnit = 0x3000;   // prefix and boot code, written as one unit
inline constexpr int kSlotCountOffset = 6;
inline constexpr int kCodeCurrOffset = 7;
inline constexpr int kCodePrevOffset = 8;
inline constexpr int kLayoutFlagOffset = 11;
inline constexpr int kFirstSlot = 12;
inline constexpr int kSlotSize = 44;
inline constexpr int kSlotAddress = 4;           // within a slot
inline constexpr uint8_t kNoSlot = 0xFF;
inline constexpr int kTotalSize = 0x120;         // code header fields, relative to the code image
inline constexpr int kAttributeAddress = 0x124;
inline constexpr int kCustomSectorAddress = 0x128;
inline constexpr int kCodeLength = 0x12C;
inline constexpr int kCodeVersion = 0x130;
// The FW types and kSlotsInPrefix are public (zarvex/image.h).

inline bool HasPrefixSignature(ImageView bytes) { return bytes.Matches(0, {0x95, 0x28}); }
inline bool HasCodeSignature(ImageView bytes) { return bytes.Matches(0x100, {0x95, 0x27}); }
}  // namespace famh

// FW type 0..3 of an image or of a camera's first sector. length is the image length, 0 for
// a camera sector; bytes bounds every read. Neither signature: 0x80070057, type untouched.
Status GetFWType_FamH(ImageView bytes, uint8_t* type, size_t length);

// Where the code image starts: 0 for code-only and boot-code-only images, otherwise the
// address of the current slot (slot 0 when none is current). A current slot that the prefix
// cannot hold gives 0x8000FFFF.
Status GetFWCodeOffset_FamH(const uint8_t* image, size_t length, uint32_t* offset);
Status GetFWCodeOffset_FamH(ImageView image, uint32_t* offset);

// Position of the custom sector in the image; 0x80004001 when there is none. A header whose
// address finds no marker answers 0 and leaves *position as the caller preset it.
Status GetFWCustomSector_FamH(const uint8_t* image, size_t length, uint32_t* position);
Status GetFWCustomSector_FamH(ImageView image, uint32_t* position);

// The attribute address of a code image's header: 0x80004001 when the code is secure or has
// no record, 0x80004002 when the image is not of this format.
Status GetFWPrefixAttrAddr(const uint8_t* image, size_t length, uint32_t* address);

// Converts a 100-byte prefix copy between flash order and native order (its own inverse).
// Only the slots the copy can hold are converted, whatever slotCount says.
void SwapPrefix(uint8_t prefix[famh::kPrefixSize]);

}  // namespace zarvex
