// The erase worker body: the chip in its boot ROM, the flash's block protection cleared, then
// every sector in order. Unlike a bare sector loop, a sector the camera refuses to erase, or
// that does not read back blank, is counted, and any such sector fails the erase.
#include <algorithm>
#include <vector>

#include "app/cameras/chip_rules.h"
#include "app/operations/operations.h"
#include "app/reporting/result_codes.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"

namespace zarvex::app {
namespace {

constexpr uint32_t kSectorBytes = 4096;
constexpr uint32_t kBootRomSettleMs = 500;
constexpr uint8_t kChipOptionArmed = 0x80;  // 0x20A1 bit 7: the chip takes 0x20D8 without 0x6001

struct UsbId {
  uint16_t vid, pid;
};
// Cameras that need 0x6001 armed whatever their chip option says.
constexpr UsbId kArmAlways[] = {{0x04F2, 0xB6C8}, {0x0408, 0x5349}};

}  // namespace

void Operations::PrepareEraseOnBootRom() {
  const DeviceLocation& id = Readout().identity;
  bool arm = (Readout().chipOption & kChipOptionArmed) == 0;
  for (const UsbId& u : kArmAlways) arm = arm || (id.VID == u.vid && id.PID == u.pid);
  if (arm) Camera().SetRegister(0x6001, 1);
  Camera().SetRegister(0x20D8, 0x5A);
  platform::Sleep(kBootRomSettleMs);
}

uint32_t Operations::EraseSectors(uint32_t first, uint32_t count, uint32_t flashSectors, uint8_t flashType) {
  uint32_t failed = 0;
  std::vector<uint8_t> back(kSectorBytes);
  for (uint32_t sector = 0; sector < count; ++sector) {
    // A chip may take the request and keep the sector (it ignores erases while its firmware
    // runs): what reads back is what counts.
    Status s = Camera().Erase_Sector(sector, flashType);
    if (s == status::kOk) s = Camera().Upload_Sector(back.data(), (first + sector) % flashSectors, flashType);
    if (s != status::kOk || std::any_of(back.begin(), back.end(), [](uint8_t b) { return b != 0xFF; })) ++failed;
    log_.Append(".");
    if (sector > 0 && sector % 100 == 0) log_.Append(std::to_string(sector) + "\r\n");
  }
  log_.Append("\r\n");
  return failed;
}

int Operations::EraseFlash(uint8_t type, uint32_t size) {
  // A chip running code from its upper bank keeps that bank, unless the operator holds
  // Shift+Ctrl: its sector numbers count from the running code, and the library says how many
  // sectors they reach.
  const uint32_t flashSectors = size / kSectorBytes;
  uint32_t reachable = flashSectors;
  Camera().Get_EraseSectorCount(size, &reachable);
  const uint32_t count = platform::IsShiftCtrlDown() ? flashSectors : reachable;
  log_.Append("Erase " + std::to_string(count) + "\r\n");
  if (RulesForChip(Readout().chipCode).eraseEntersBootRom) PrepareEraseOnBootRom();
  if (Status s = Camera().SetSF_WProtect_OFF(type); s < 0) {
    surface_.ShowStatus(static_cast<uint32_t>(s));
    text_ += "Flash unlock fail! stop. \r\n";
    return Finish(result::kFlashUnlockFail);
  }
  if (uint32_t failed = EraseSectors(flashSectors - reachable, count, flashSectors, type)) {
    text_ += std::to_string(failed) + " of " + std::to_string(count) + " sectors failed to erase.\r\n";
    return Finish(result::kEraseFail);
  }
  return result::kSuccess;
}

int Operations::EraseBody() {
  if (!cameras_.Current()) {
    text_ += "No Camera\r\n";
    return Finish(result::kDeviceNotFound);
  }
  if (!CheckWriteProtection()) return resultCode_;
  // The families without a reset to their boot ROM answer "not implemented": they are erased
  // as they run, and each sector's erase still counts.
  if (Status s = Camera().ResetToROMBeforeDL(); s != status::kOk && s != status::kNotImplemented) {
    surface_.ShowStatus(static_cast<uint32_t>(s));
    text_ += "Erase fail.\r\n";
    return Finish(result::kDeviceNotFound);
  }
  uint8_t type = 0;
  Camera().Get_FlashType(&type);
  uint32_t size = 0;
  int code = result::kSuccess;
  if (Camera().Get_FlashSize(type, &size) != status::kOk || size < kSectorBytes) {
    // Nothing would be erased: that is no success.
    text_ += "Unknown flash size, stop.\r\n";
    code = Finish(result::kEraseFail);
  } else {
    code = EraseFlash(type, size);
    text_ += "Flash erase finished!\r\n";
  }
  Camera().Reset();
  return code;
}

}  // namespace zarvex::app
