// Where the running code and its custom sector lie in the camera's flash, for the families
// with code banks (CoreFamD: bank 0 or 0x8000, by register 0x20D9) and code slots (CoreFamH:
// the slot the prefix in the first block selects).
#pragma once
#include <cstdint>

#include "zarvex/status.h"

namespace zarvex {

class core;
class MyCoreExtBase;

namespace device_layout {
inline constexpr uint16_t kCodeBankRegister = 0x20D9;  // bit 7: the code runs from the upper bank
inline constexpr uint8_t kUpperBank = 0x80;
inline constexpr uint32_t kUpperBankOffset = 0x8000;
inline constexpr uint32_t kCustomSectorInBank = 0x2000;
}  // namespace device_layout

// 0x8000 when the chip runs its upper code bank, else 0.
Status GetDeviceCodeOffset_FamD(core& engine, uint32_t* offset);
// The current slot's address when the flash starts with a prefix, else 0.
Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset);
// The custom sector's flash address; 0x80004001 (address 0) when the camera has none.
Status GetDeviceCustomSector_FamD(core& engine, uint32_t* address);
Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address);

}  // namespace zarvex
