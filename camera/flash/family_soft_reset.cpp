#include "camera/flash/family_soft_reset.h"

#include "camera/chip/isp_registers.h"
#include "camera/flash/rom_switch.h"

namespace zarvex {
namespace {

constexpr uint16_t kDelayedRestartPulse = 0x2000;

// The restart of the code-bank chips 0x0E and 0x0F: a longer delay is loaded (0x03E8) so that
// the pulse on 0x2000 is still taken before the chip goes.
Status DelayedRestart(core& chip) {
  static constexpr struct {
    uint16_t address;
    uint8_t value;
  } kSequence[] = {{0x2030, 0xE8}, {0x2031, 3},    {0x2032, 0},  {0x2033, 6},
                   {isp_reg::kRestartTrigger, 1}, {kDelayedRestartPulse, 0x20}, {kDelayedRestartPulse, 0}};
  for (const auto& w : kSequence)
    if (Status s = chip.WriteRegister(w.address, w.value)) return s;
  return status::kOk;
}

Status RestartByIcIdentifier(core& chip) {
  uint8_t ic = 0;
  if (Status s = chip.ReadRegister(isp_reg::kIcIdentifier, &ic)) return s;
  if (ic == 0x0E || ic == 0x0F) return DelayedRestart(chip);
  if (ic & 1) return status::kOk;
  return chip.WriteRegister(kModeRegister, kModeRestart);
}

}  // namespace

Status FamilySoftReset(MyCoreExtBase& chip) {
  switch (chip.Traits().softReset) {
    case SoftReset::kChipRestart: return chip.ResetChip();
    case SoftReset::kChipRestartAfterIcRead: {
      uint8_t ic = 0;
      if (Status s = chip.ReadRegister(isp_reg::kIcIdentifier, &ic)) return s;
      return chip.ResetChip();
    }
    case SoftReset::kModeRestart: return chip.WriteRegister(kModeRegister, kModeRestart);
    case SoftReset::kByIcIdentifier: return RestartByIcIdentifier(chip);
    case SoftReset::kIspDisable: return chip.SetISPEnable(0);
  }
  return status::kOk;
}

}  // namespace zarvex
