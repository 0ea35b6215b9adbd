// The switch of a code-bank chip into its ROM: a chip running the code at 0x8000 (0x20D9 bit 7)
// keeps its bank context through 0x20DA <- 0x78; any other is stopped with 0x20D8 <- 0x5A.
#pragma once
#include "camera/chip/core.h"

namespace zarvex {

inline constexpr uint16_t kModeRegister = 0x20D8;
inline constexpr uint16_t kBankModeRegister = 0x20DA;
inline constexpr uint16_t kBankStateRegister = 0x20D9;
inline constexpr uint8_t kModeToRom = 0x5A;
inline constexpr uint8_t kModeToExt = 0x78;
inline constexpr uint8_t kModeRestart = 0xA5;

// `forceRom` (the operator's Shift+Ctrl) writes 0x5A whatever the bank. A failed read of
// 0x20D9 ends the switch with its status.
Status SwitchBankChipToRom(core& chip, bool forceRom);

}  // namespace zarvex
