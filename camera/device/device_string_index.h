// Which string index the camera's device descriptor gives its manufacturer and serial-number
// strings: read where the chip's firmware keeps the descriptor (the header's device record, a
// fixed place, or the string sector of the code-bank and prefixed families).
#pragma once
#include <cstdint>

#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

// The shared reader of the header and fixed-place chips. Chips without such a descriptor answer
// 0 and leave *index as it is; the fixed-place chips answer 1 for flash type 0; a flash without
// an image header answers 21.
Status GetBaseStringIndex(MyCoreExtBase& engine, int kind, uint8_t flashType, uint8_t* index);

// The reader of the chip's family: the code-bank and prefixed families read their string
// sector (the code-bank family through the memory window first), the others the shared reader.
Status GetStringIndex(MyCoreExtBase& engine, int kind, uint8_t flashType, uint8_t* index);

// The descriptor's string-index byte of a kind, counted from the vendor id.
inline constexpr uint32_t StringIndexFromVendor(int kind) { return 5 + static_cast<uint32_t>(kind); }

}  // namespace zarvex
