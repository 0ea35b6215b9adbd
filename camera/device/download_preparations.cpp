// What the older chips need before the family procedure writes their flash: the code-bank chip
// chooses its ROM or its update mode and refuses images its running code must not take, the
// 5304 is restarted into its ROM and found again, the 5306 is reset to its ROM, and the 5305
// is checked for images that carry a boot loader.
#include <cstring>

#include "camera/base/library_settings.h"
#include "camera/base/trace_log.h"
#include "camera/chip/isp_registers.h"
#include "camera/device/camera_facade.h"
#include "camera/device/download_job.h"
#include "camera/device/family_resets.h"
#include "camera/device/re_enumeration.h"
#include "camera/image/usb_descriptor.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"

namespace zarvex {
namespace {

constexpr uint16_t kModeRegister = 0x20D8;
constexpr uint16_t kUpdateMode = 0x20DA;       // bit 0: the code was chosen through the prefix
constexpr uint16_t kBankState = 0x20D9;        // bit 7: the code runs from 0x8000
constexpr uint16_t kSwitchInPlace = 0x20DC;
constexpr uint16_t kReEnumerationClass = 0x20DD;
constexpr uint16_t kDownloadFlag = 0x041D;
constexpr uint16_t kLowPowerL1 = 0x2501;
constexpr uint8_t kEnterRom = 0x5A;
constexpr uint8_t kEnterUpdate = 0x78;

constexpr uint32_t kProAddress = 0x6000;
constexpr uint32_t kProInCodeMemory = 0x806000;
constexpr uint32_t kRefusalWaitMs = 100;
constexpr uint32_t kRestartSettleMs = 2000;
constexpr uint32_t kLowPowerOffMs = 10;

// The ROM of the 5304 family enumerates with this vendor and a product 0x0Bxx.
constexpr uint16_t kRomVendor = 0x3C71;
constexpr uint8_t kRomProductHigh = 0x0B;

Prepared Refuse(DownloadJob& job, Status s, const char* text) {
  job.Report(kDownloadFailed, 100);
  LOG_ERR("%s", text);
  return EndWith(s);
}

bool HoldsPro(const uint8_t bytes[4]) {
  return (bytes[0] == 'P' && bytes[1] == 'R' && bytes[2] == 'O') || (bytes[3] == 'P' && bytes[2] == 'R' && bytes[1] == 'O');
}

// The mode write of the code-bank chip (the ROM, or the update mode that keeps its bank), or a
// refusal: an image of plain code while plain code runs, or a PRO block older than the running one.
Prepared ChooseBankMode(DownloadJob& job, uint8_t updateMode, uint8_t bankState, bool shiftCtrl, Status* soFar) {
  MyCoreExtBaseCustom& chip = job.Core();
  const ImageView payload(job.payload, job.payloadSize);
  if (shiftCtrl) {
    *soFar = chip.WriteRegister(kModeRegister, kEnterRom);
    return DownloadNext();
  }
  if (!(updateMode & 1) && !(bankState & 0x80)) {
    if (payload.Matches(0x100, "DZ")) {
      platform::Sleep(kRefusalWaitMs);
      return Refuse(job, status::kNoInterface, "Cannot download binary to current device\n");
    }
    *soFar = chip.WriteRegister(kModeRegister, kEnterRom);
    return DownloadNext();
  }
  if (!(payload.Matches(0x100, "CY") && payload.Matches(0x8100, "DZ") && payload.Matches(kProAddress, "PRO"))) {
    *soFar = chip.WriteRegister(kUpdateMode, kEnterUpdate);
    return DownloadNext();
  }
  uint8_t running[4] = {};
  if (chip.ReadMemory32(kProInCodeMemory, running) != status::kOk) chip.ReadFlashBlock(kProAddress, 4, running);
  if (!HoldsPro(running)) {
    *soFar = chip.WriteRegister(kModeRegister, kEnterRom);
    return DownloadNext();
  }
  const uint8_t imagePro = payload.At(kProAddress + 3);
  const uint8_t runningPro = bankState & 0xBF;
  if (imagePro > runningPro) {
    *soFar = chip.WriteRegister(kModeRegister, kEnterRom);
  } else if (imagePro == runningPro) {
    *soFar = chip.WriteRegister(kUpdateMode, kEnterUpdate);
  } else {
    return Refuse(job, status::kUnexpected, "Cannot downgrades to this version");
  }
  return DownloadNext();
}

bool IsRomOfVariantChip(const DeviceLocation& location) {
  return location.VID == kRomVendor && (location.PID >> 8) == kRomProductHigh;
}

// Whether the payload carries a boot loader: the boot loader's own descriptor in its first
// 0x2000 bytes, or any descriptor where the application would start.
bool CarriesBootLoader(ImageView payload) {
  using usb_descriptor::UsbVersion;
  for (ImageView::Pos i = 0; i < 0x2000; ++i)
    if (usb_descriptor::HasPrefix(payload, i, UsbVersion::kTwoOnly) && usb_descriptor::IsBootLoader(payload, i))
      return true;
  return usb_descriptor::FindNth(payload, 0x2000, 0x4000, UsbVersion::kTwoOnly, 0).has_value();
}

}  // namespace

Prepared PrepareBankChip(DownloadJob& job) {
  MyCoreExtBaseCustom& chip = job.Core();
  const uint8_t updateMode = RegisterOrZero(chip, kUpdateMode);
  const uint8_t bankState = RegisterOrZero(chip, kBankState);
  const uint8_t reEnumerationClass = RegisterOrZero(chip, kReEnumerationClass);
  DeviceLocation location;
  job.cam.Get_information_OS(&location);
  const bool shiftCtrl = platform::IsShiftCtrlDown();
  const uint8_t switchInPlace = RegisterOrZero(chip, kSwitchInPlace);

  Status soFar = status::kOk;
  if (Prepared chosen = ChooseBankMode(job, updateMode, bankState, shiftCtrl, &soFar); !chosen.download) return chosen;

  const Status decided = ReEnumerationDecision(job.cam, location, switchInPlace, reEnumerationClass, soFar,
                                               kPreparationReEnumerationTexts);
  // A failed mode write ends the download where the camera was left in place; with NoReEnum
  // it is ignored. A failed re-find was logged by the decision.
  if (decided != status::kOk && LibrarySetting("DEBUG", "NoReEnum") != 1) {
    if (decided == soFar) LOG_STATUS(decided);
    return EndWith(decided);
  }
  job.Core().WriteRegister(kDownloadFlag, 1);
  uint8_t flashType = 0;
  job.cam.Get_FlashType(&flashType);
  return DownloadNext();
}

Prepared PrepareRomRefindChip(DownloadJob& job) {
  uint8_t variant = 0;
  if (Status s = job.Core().ReadRegister(isp_reg::kChipVariant, &variant)) {
    LOG_STATUS(s);
    return EndWith(s);
  }
  DeviceLocation location;
  const Status located = job.cam.Get_information_OS(&location);
  if (!IsRomOfVariantChip(location)) {
    if (variant >= 2) {
      if (Status s = job.cam.ResetToROMBeforeDL()) {
        LOG_STATUS(s);
        return EndWith(s);
      }
    } else {
      FamilyResetToRom(job.Core());
      if (located != status::kOk) {
        job.cam.Close();
        LOG_STATUS(located);
        return EndWith(located);
      }
      if (Status s = ReEnumerate(job.cam, location, kRestartSettleMs, kReEnumeratePauseMs)) {
        LOG_STATUS(s);
        return EndWith(s);
      }
      job.cam.Get_information_OS(&location);
    }
  }
  if (HandMissing(job.cam.hand.get())) return EndWith(status::kPointer);
  if (IsRomOfVariantChip(location)) {
    LOG_DBG("Disable LPML1\r\n");
    if (RegisterOrZero(job.Core(), kLowPowerL1) != 0) {
      job.Core().WriteRegister(kLowPowerL1, 0);
      platform::Sleep(kLowPowerOffMs);
    }
  }
  return DownloadNext();
}

Prepared PrepareResetToRomChip(DownloadJob& job) {
  if (Status s = job.cam.ResetToROMBeforeDL()) {
    LOG_STATUS(s);
    return EndWith(s);
  }
  return DownloadNext();
}

// Replacing the boot loader is not built yet: an image that carries one is refused before
// anything is written; an application image goes to the sector download.
Prepared PrepareBootLoaderChip(DownloadJob& job) {
  if (CarriesBootLoader(ImageView(job.payload, job.payloadSize))) {
    LOG_ERR("Images with a boot loader are not supported yet\r\n");
    return EndWith(status::kNotImplemented);
  }
  return DownloadNext();
}

}  // namespace zarvex
