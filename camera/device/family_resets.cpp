#include "camera/device/family_resets.h"

#include <vector>

#include "camera/base/trace_log.h"
#include "camera/chip/isp_registers.h"
#include "camera/flash/rom_switch.h"
#include "camera/image/famh_layout.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"

namespace zarvex {
namespace {

constexpr uint16_t kModeSwitchArm = 0x6001;
constexpr uint16_t kDelayedRestartPulse = 0x2000;
constexpr uint32_t kFirstSectorBuffer = 16 * 1024;
constexpr uint32_t kModeSwitchSettleMs = 1000;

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

// A camera holding secure code (FW type 1) or an Ext prefix with a current slot (type 3) is
// switched to its Ext code; any other to its ROM.
Status SwitchByFirstSector(MyCoreExtBaseCustom& chip) {
  std::vector<uint8_t> sector(kFirstSectorBuffer, 0);
  sector[0] = 0xFF;
  uint8_t flashType = 0;
  if (chip.Get_FlashType(&flashType) != status::kOk || !MyCoreExtBase::CheckFlashType(flashType)) flashType = 0;
  if (Status s = chip.Upload_Sector(sector.data(), 0, flashType)) return s;
  uint8_t type = 0;
  const bool toExt = GetFWType_FamH(ImageView{sector.data(), sector.size()}, &type, 0) == status::kOk &&
                     (type == famh::kSecureCode || type == famh::kExtSecure);
  if (toExt) LOG_DBG("Set 0x78 to Ext.\r\n");
  else LOG_DBG("Set 0x5A to Ext.\r\n");
  if (ArmsModeSwitches(chip.pExt()->ChipSubCode))
    if (Status s = chip.WriteRegister(kModeSwitchArm, 1)) return s;
  const Status s = chip.WriteRegister(kModeRegister, toExt ? kModeToExt : kModeToRom);
  platform::Sleep(kModeSwitchSettleMs);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace

Status FamilySoftReset(MyCoreExtBaseCustom& chip) {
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

Status FamilyResetToRom(MyCoreExtBaseCustom& chip) {
  switch (chip.Traits().romReset) {
    case RomReset::kNotSupported:
      LOG_IN(chip.Traits().resetToRom);
      return status::kNotImplemented;
    case RomReset::kIspEraseRestart:
      if (Status s = chip.SetISPEnable(1)) return s;
      if (Status s = chip.SectorErase(0)) return s;
      return chip.ResetChip();
    case RomReset::kEraseThenSoftReset:
      if (Status s = chip.SectorErase(0)) return s;
      return FamilySoftReset(chip);
    case RomReset::kBankSwitch: return SwitchBankChipToRom(chip, platform::IsShiftCtrlDown());
    case RomReset::kByFirstSectorType: return SwitchByFirstSector(chip);
  }
  return status::kOk;
}

}  // namespace zarvex
