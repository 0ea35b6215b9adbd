// The camera handle's flash facades: dumps, single sectors, erase and write protection. Each
// checks the handle and works on the family core that serves the camera's chip.
#include <algorithm>
#include <cstring>

#include "camera/device/camera_facade.h"
#include "camera/device/device_custom_data.h"
#include "camera/device/family_resets.h"
#include "camera/device/re_enumeration.h"
#include "camera/flash/code_bank.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

constexpr uint32_t kMinimumDump = 0x10000;
constexpr uint32_t kSector = core::kSectorSize;
constexpr uint32_t kMirroredSignature = 0x800100;  // the running code's signature, mirrored
constexpr uint32_t kSignatureInCode = 0x100;
// The restart after a stopped dump: a settle, then five opens half a second apart.
constexpr uint32_t kRestartSettleMs = 1000;
constexpr uint32_t kReopenPauseMs = 500;
constexpr int kReopenAttempts = 5;

// The code-bank chips' dump while their flash code runs: read in place through the work
// buffer. *runsFlashCode is false (and nothing is dumped) when the chip must be stopped first.
Status UploadRunningCodeBankChip(camera::kData& hand, uint8_t* out, uint8_t flashType, uint32_t size,
                                 FlashAddressCallback callback, bool* runsFlashCode) {
  MyCoreExtBaseCustom& engine = hand.Core();
  hand.dumpBuffer.assign(static_cast<size_t>(size) + kSector, 0xFF);
  if (Status s = engine.BasicUploadSF(hand.dumpBuffer, flashType, 0, kSector, callback)) {
    hand.dumpBuffer = {};
    return s;
  }
  uint8_t mirrored[4] = {};
  const bool mirroredRead = engine.ReadMemory32(kMirroredSignature, mirrored) == status::kOk;
  *runsFlashCode = (hand.dumpBuffer[kSignatureInCode] == 'C' && hand.dumpBuffer[kSignatureInCode + 1] == 'Y') ||
                   (mirroredRead && mirrored[2] == 'Y' && mirrored[3] == 'C');
  if (!*runsFlashCode) return status::kOk;
  const Status s = engine.BasicUploadSF(hand.dumpBuffer, flashType, 0, size, callback);
  if (s != status::kOk) {
    hand.dumpBuffer = {};
    return s;
  }
  std::memcpy(out, hand.dumpBuffer.data(), size);
  return status::kOk;
}

// A code-bank chip that does not run its flash code is stopped in its boot ROM for the dump,
// then restarted and found again on its hub port; the restart and the reopen happen also when
// the dump failed.
Status UploadStoppedCodeBankChip(camera& cam, uint8_t* out, uint8_t flashType, uint32_t size,
                                 FlashAddressCallback callback) {
  cam.hand->dumpBuffer = {};
  DeviceLocation location;
  cam.Get_information_OS(&location);
  if (Status s = cam.ResetToROMBeforeDL()) return s;
  if (HandMissing(cam.hand.get())) return status::kPointer;  // the reset did not find it again
  const Status dumped = cam.hand->Core().BasicUploadSF({out, size}, flashType, 0, size, callback);
  FamilySoftReset(cam.hand->Core());
  if (Status s = ReEnumerate(cam, location, kRestartSettleMs, kReopenPauseMs, kReopenAttempts)) return s;
  return dumped;
}

}  // namespace

Status camera::Upload_FW(uint8_t* out, uint8_t flashType, uint32_t size, FlashAddressCallback callback) {
  if (HandMissing(hand.get())) return status::kPointer;
  if (MissingParameter(out)) return status::kInvalidArg;
  char code = 0;
  if (Status s = Get_ASICType(&code)) return s;
  MyCoreExtBaseCustom& engine = hand->Core();
  if (engine.Traits().eraseCountsFromCode) {
    bool runsFlashCode = false;
    if (Status s = UploadRunningCodeBankChip(*hand, out, flashType, size, callback, &runsFlashCode); s || runsFlashCode)
      return s;
    return UploadStoppedCodeBankChip(*this, out, flashType, std::max(size, kMinimumDump), callback);
  }
  return engine.Upload_FW(out, flashType, std::max(size, kMinimumDump), callback);
}

Status camera::Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.Upload_Sector(out, sector, flashType); });
}

Status camera::Erase_Sector(uint32_t sector, uint8_t flashType) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.Erase_Sector(sector, flashType); });
}

Status camera::Get_EraseSectorCount(uint32_t flashSize, uint32_t* count) {
  if (MissingParameter(count)) return status::kInvalidArg;
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) {
    uint32_t bank = 0;
    if (engine.Traits().eraseCountsFromCode)
      if (Status s = GetDeviceCodeOffset_FamD(engine, &bank)) return s;
    const uint32_t sectors = flashSize / kSector;
    const uint32_t skipped = bank / kSector;
    *count = sectors > skipped ? sectors - skipped : 0;
    return status::kOk;
  });
}

Status camera::CheckWriteProtected() {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.CheckWriteProtected(); });
}

Status camera::SetSF_WProtect_OFF(uint8_t flashType) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.Flash_Unlock(flashType); });
}

Status camera::SetWriteProtectPinHigh() {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.DriveWriteProtectPinHigh(); });
}

Status camera::GetWriteProtectState(WriteProtectState* state) {
  return OnChipCore(hand.get(), [&](MyCoreExtBaseCustom& engine) { return engine.GetWriteProtectState(state); });
}

Status camera::GetSubVersion(uint8_t* out4) {
  if (MissingParameter(out4)) return status::kInvalidArg;
  if (HandMissing(hand.get())) return status::kPointer;
  LOG_IN("camera::GetSubVersion");
  return hand->Core().GetSubVersion(out4, &GetDeviceCodeOffset_FamH);
}

}  // namespace zarvex
