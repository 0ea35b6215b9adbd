/*
 * Resets a camera's chip into its boot ROM by the procedure its family traits name. The procedures
 * are an ISP-enabled erase of sector 0 followed by a chip reset, an erase of sector 0 followed by
 * the family soft reset, the code-bank switch, or a mode write chosen from the firmware type in
 * flash sector 0. SwitchByFirstSector reads sector 0 into its own buffer, types it with the
 * prefixed family's reader, and then writes the mode register.
 */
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
constexpr uint32_t kFirstSectorBuffer = 16 * 1024;
constexpr uint32_t kModeSwitchSettleMs = 1000;

// A camera holding secure code (FW type 1) or an Ext prefix with a current slot (type 3) is
// switched to its Ext code; any other to its ROM.
Status SwitchByFirstSector(MyCoreExtBaseCustom& chip) {
  std::vector<uint8_t> sector(kFirstSectorBuffer, 0);
  sector[0] = 0xFF;
  uint8_t flashType = 0;
  // A flash type that cannot be read, or that fails the check, falls back to 0 instead of ending
  // the switch.
  if (chip.Get_FlashType(&flashType) != status::kOk || !MyCoreExtBase::CheckFlashType(flashType)) flashType = 0;
  if (Status s = chip.Upload_Sector(sector.data(), 0, flashType)) return s;
  uint8_t type = 0;
  // A sector whose type cannot be read goes to the ROM, the same as a plain camera.
  const bool toExt = GetFWType_FamH(ImageView{sector.data(), sector.size()}, &type, 0) == status::kOk &&
                     (type == famh::kSecureCode || type == famh::kExtSecure);
  if (toExt) LOG_DBG("Set 0x78 to Ext.\r\n");
  else LOG_DBG("Set 0x5A to Ext.\r\n");
  // The arm write must come before the mode write; if the arm write fails, the function returns
  // without writing the mode.
  if (ArmsModeSwitches(chip.pExt()->ChipSubCode))
    if (Status s = chip.WriteRegister(kModeSwitchArm, 1)) return s;
  const Status s = chip.WriteRegister(kModeRegister, toExt ? kModeToExt : kModeToRom);
  // The settle wait runs even after a failed mode write, and the failure is logged only after it.
  platform::Sleep(kModeSwitchSettleMs);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace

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
  // A romReset value outside the listed cases answers kOk without touching the chip.
  return status::kOk;
}

}  // namespace zarvex
