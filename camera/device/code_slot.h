// Where the running code lies in the flash of the code-slot chips (CoreFamH): the slot that the
// prefix in the flash's first block selects (0 without a prefix), and its custom sector.
#pragma once
#include <cstdint>

#include "zarvex/status.h"

namespace zarvex {

class MyCoreExtBase;

// The current slot's address when the flash starts with a prefix, else 0.
Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset);
// The custom sector's flash address; 0x80004001 (address 0) when the camera has none.
Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address);

}  // namespace zarvex
