// Where the running code lies in the flash of the code-bank chips (CoreFamD): bank 0 or 0x8000,
// by bit 7 of register 0x20D9, with the custom sector 0x2000 into the bank.
#pragma once
#include <cstdint>

#include "zarvex/status.h"

namespace zarvex {

class core;

namespace code_bank {
inline constexpr uint16_t kRegister = 0x20D9;  // bit 7: the code runs from the upper bank
inline constexpr uint8_t kUpper = 0x80;
inline constexpr uint32_t kUpperOffset = 0x8000;
inline constexpr uint32_t kCustomSectorInBank = 0x2000;
}  // namespace code_bank

// 0x8000 when the chip runs its upper code bank, else 0.
Status GetDeviceCodeOffset_FamD(core& engine, uint32_t* offset);
// The custom sector's flash address; 0x80004001 (address 0) when the camera has none.
Status GetDeviceCustomSector_FamD(core& engine, uint32_t* address);

// The custom sector's marker.
bool IsCustomSectorMarker(const uint8_t four[4]);

}  // namespace zarvex
