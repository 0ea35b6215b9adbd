// The camera's two restarts: the soft reset of its family, and the reset into its boot ROM
// before a download, which re-finds the camera where the chip leaves the bus for it.
#include "zarvex/camera.h"

#include "camera/base/trace_log.h"
#include "camera/chip/chip_traits.h"
#include "camera/chip/isp_registers.h"
#include "camera/device/camera_facade.h"
#include "camera/device/camera_kdata.h"
#include "camera/device/device_location.h"
#include "camera/device/family_resets.h"
#include "camera/device/re_enumeration.h"

namespace zarvex {
namespace {

constexpr uint16_t kModeSwitchArm = 0x6001;
constexpr uint16_t kSwitchInPlace = 0x20DC;
constexpr uint16_t kBankState = 0x20D9;
constexpr uint16_t kReEnumerationClass = 0x20DD;

// Entry and exit lines around an operation that needs an opened chip.
template <class Operation>
Status Logged(const char* name, camera::kData* hand, Operation operation) {
  LOG_IN(name);
  Status s;
  if (!hand) {
    LOG_ERR("hand is NULL\r\n");
    s = status::kPointer;
  } else if (!hand->pExt()) {
    s = status::kPointer;
  } else {
    s = operation(*hand);
  }
  LOG_OUT(name);
  return s;
}

Status ResetToRom(camera& cam) {
  camera::kData& data = *cam.hand;
  MyCoreExtBaseCustom& chip = data.Core();
  const uint8_t code = data.pExt()->ChipCode;
  DeviceLocation location;
  if (TraitsOfChip(code).variantRomResetIsReEnumeration) {
    uint8_t mode = 0;
    if (Status s = chip.ReadRegister(isp_reg::kChipVariant, &mode)) return s;
    if (mode >= 2) {
      // This chip is put into its ROM by being found again; nothing is written to it.
      GetCameraInformationOS(data.Device().devicePath, data.Device().friendlyName, &location, nullptr);
      return ReEnumerate(cam, location, kReEnumerateSettleMs, kReEnumeratePauseMs);
    }
  }
  if (Status s = GetCameraInformationOS(data.Device().devicePath, data.Device().friendlyName, &location, nullptr)) {
    LOG_TRACE("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
    return s;
  }
  if (ArmsModeSwitches(data.pExt()->ChipSubCode))
    if (Status s = chip.WriteRegister(kModeSwitchArm, 1)) return s;
  const uint8_t switchInPlace = RegisterOrZero(chip, kSwitchInPlace);
  RegisterOrZero(chip, kBankState);
  const uint8_t reEnumerationClass = RegisterOrZero(chip, kReEnumerationClass);

  const Status result = FamilyResetToRom(chip);
  // The chip often leaves the bus before it acknowledges the write: that is done, not failed.
  if (result != status::kOk && result != status::kDeviceGone) {
    LOG_STATUS(result);
    return result;
  }
  if (!chip.Traits().reEnumerationDecision) return result;
  return ReEnumerationDecision(cam, location, switchInPlace, reEnumerationClass, result, kResetReEnumerationTexts);
}

}  // namespace

Status camera::Reset() {
  return Logged("camera::Reset", hand.get(), [](kData& data) { return FamilySoftReset(data.Core()); });
}

Status camera::ResetToROMBeforeDL() {
  return Logged("camera::ResetToROMBeforeDL", hand.get(), [this](kData&) { return ResetToRom(*this); });
}

}  // namespace zarvex
