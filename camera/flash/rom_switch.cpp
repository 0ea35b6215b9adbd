/*
 * Reads the bank state and, by bit 7 and forceRom, writes either the ROM-mode or the bank-mode
 * register.
 */
#include "camera/flash/rom_switch.h"

namespace zarvex {

Status SwitchBankChipToRom(core& chip, bool forceRom) {
  uint8_t bank = 0;
  if (Status s = chip.ReadRegister(kBankStateRegister, &bank); s != status::kOk) return s;
  if ((bank & 0x80) == 0 || forceRom) return chip.WriteRegister(kModeRegister, kModeToRom);
  return chip.WriteRegister(kBankModeRegister, kModeToExt);
}

}  // namespace zarvex
