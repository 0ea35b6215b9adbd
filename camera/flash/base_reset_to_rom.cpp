// The sector engine's own way into the boot ROM, by the chip's row: a signature wipe or the
// ROM latch before the chip restart, or the bank rule of the code-bank chips.
#include "camera/base/trace_log.h"
#include "camera/chip/isp_registers.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/flash/rom_switch.h"

namespace zarvex {

Status MyCoreExtBase::ResetToROMBeforeDL() {
  if (!CheckExt()) return status::kPointer;
  uint8_t ic = 0;
  if (Status s = ReadRegister(isp_reg::kIcIdentifier, &ic); s != status::kOk) return s;
  switch (TraitsOfChip(pExt()->ChipCode).baseRomReset) {
    case BaseRomReset::kClearSignatureThenRestart: {
      // Programming can only clear bits: these two bytes leave the signature as it was.
      static constexpr uint8_t kWipe[2] = {0xFF, 0xFF};
      if (Status s = WriteFlashBlock(0, sizeof kWipe, kWipe); s != status::kOk) return s;
      return ResetChip();
    }
    case BaseRomReset::kBankSwitch: return SwitchBankChipToRom(*this, false);
    case BaseRomReset::kRomLatchThenRestart:
      if (Status s = WriteRegister(kRomLatchRegister, 1); s != status::kOk) return s;
      return ResetChip();
    case BaseRomReset::kNone: break;
  }
  return status::kOk;
}

}  // namespace zarvex
