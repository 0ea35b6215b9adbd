// The guard every flash write runs before it erases: an image larger than the fitted part
// would wrap round on the part (addresses above its size are ignored) and erase its first
// sectors long before the first block is due.
#pragma once
#include <cstdint>

#include "zarvex/status.h"

namespace zarvex {

class MyCoreExtBase;

// 0x80070057 (logged) when the flash size of flashType is known and smaller than size;
// otherwise 0. The size is the one the engine's GetFlashSizeAndName gives; a type whose size
// is not known refuses nothing.
Status CheckImageFitsFlash(MyCoreExtBase& engine, uint8_t flashType, uint32_t size);

}  // namespace zarvex
