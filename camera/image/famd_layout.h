// The code-bank image layout of the CoreFamD family, image side: code at 0, optionally a
// second bank at 0x8000, two-letter markers ("CY", "DZ") that tell which, and a custom sector
// 0x2000 after the code.
#pragma once
#include <cstddef>
#include <cstdint>

#include "camera/image/image_view.h"
#include "zarvex/status.h"

namespace zarvex {

namespace famd {
inline constexpr uint32_t kUpperBank = 0x8000;
inline constexpr int kCustomSectorFromCode = 0x2000;
inline constexpr int kSubVersionFromCode = 0x2092;  // when there is no custom sector
inline constexpr int kDescriptorSelector = 0xFA;    // from the code: which scanned descriptor counts
inline constexpr int kBankMarker = 0x7000;
inline constexpr int kBankTypeByte = 0x7041;
inline constexpr int kBankDescriptor = 0x7020;
inline constexpr int kProMarker = 0x6000;
}  // namespace famd

// 'V' ("CY" at 0x7000, byte 0x7041 non-zero), 'T' ("CY" at 0x7000), 'U' ("DZ" at 0x100),
// 'S' ("CY" at 0x100), or 'W' with 0x80070057.
Status GetFWType_FamD(ImageView bytes, char* letter);

// 0x8000 for type 'V', 0 for the others; the type's failure is returned.
Status GetFWCodeOffset_FamD(const uint8_t* image, size_t length, uint32_t* offset);
Status GetFWCodeOffset_FamD(ImageView image, uint32_t* offset);

// The custom sector 0x2000 after the code when it carries its marker; 0x80004001 otherwise.
Status GetFWCustomSector_FamD(const uint8_t* image, size_t length, uint32_t* position);
Status GetFWCustomSector_FamD(ImageView image, uint32_t* position);

}  // namespace zarvex
