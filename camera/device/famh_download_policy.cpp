// The code-slot chip's download policy. The camera's first sector tells what it runs (plain
// code, secure code, Ext boot code alone or Ext code with a current slot), the image's first
// bytes what it carries; secure and non-secure code never replace each other. A newer Ext boot
// code in the image is written over the camera's own (its prefix otherwise kept), and the chip
// is then switched into its Ext code (0x78) or, on a plain camera, into its ROM (0x5A) so the
// family procedure can write the flash.
#include <algorithm>
#include <vector>

#include "camera/base/byte_order.h"
#include "camera/base/library_settings.h"
#include "camera/base/trace_log.h"
#include "camera/chip/chip_traits.h"
#include "camera/device/download_job.h"
#include "camera/device/re_enumeration.h"
#include "camera/image/famh_layout.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint16_t kModeRegister = 0x20D8;
constexpr uint16_t kModeSwitchArm = 0x6001;
constexpr uint8_t kEnterRom = 0x5A;
constexpr uint8_t kEnterExt = 0x78;
constexpr uint8_t kRestart = 0xA5;
constexpr uint8_t kNormalMode = famh::kNonSecureCode;  // a first sector with neither signature
// The camera's first sector is read into a buffer of this size, which also takes the Ext code
// that is written back over it.
constexpr size_t kSectorBuffer = 0x4000;
constexpr uint32_t kSectorSize = 4096;
constexpr uint32_t kSwitchSettleMs = 300;
constexpr uint32_t kBeforeReEnumerateMs = 500;
constexpr uint32_t kExtStartMs = 1000;
constexpr uint32_t kPlainExtStartMs = 200;
constexpr uint32_t kBeforeDownloadMs = 1000;

// The 100-byte prefix in native order.
struct Prefix {
  explicit Prefix(ImageView bytes) {
    bytes.CopyOut(0, raw, famh::kPrefixSize);
    SwapPrefix(raw);
  }
  uint32_t ExtVersion() const { return GetLittleEndian32(raw + 2); }
  uint8_t CodeCurr() const { return raw[famh::kCodeCurrOffset]; }
  uint32_t SlotAddress(int slot) const {
    return GetLittleEndian32(raw + famh::kFirstSlot + famh::kSlotSize * slot + famh::kSlotAddress);
  }
  uint8_t raw[famh::kPrefixSize];
};

// A sector buffer preset to one 0xFF byte followed by zeros, filled with flash sector `sector`.
Status ReadSector(DownloadJob& job, uint32_t sector, std::vector<uint8_t>* buffer) {
  buffer->assign(kSectorBuffer, 0);
  (*buffer)[0] = 0xFF;
  const Status s = job.Core().Upload_Sector(buffer->data(), sector, job.flashType);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

class CodeSlotPolicy {
 public:
  explicit CodeSlotPolicy(DownloadJob& job)
      : job_(job),
        image_(job.image, job.size),
        sleepMsEnum_(static_cast<uint32_t>(std::max(0, LibrarySetting("DEBUG", "SleepMSEnum")))),
        freeExt_(LibrarySetting("DEBUG", "FreeExt") != 0),
        startExt_(LibrarySetting("DEBUG", "BurnExtSkipA5") == 1) {}

  Prepared Run();

 private:
  Status CheckRunningSlot(uint8_t* deviceType);
  Prepared UpdateExt();
  Prepared SwitchToExt(uint8_t targetType);
  Prepared PlainCamera(uint8_t targetType);
  Status InstallPrefixAndExt();
  Prepared BeforeDownload();

  // 0x6001 <- 1 first where the chip needs its switch armed; each status is the status so far.
  void SwitchMode(uint8_t value) {
    if (value != kRestart && ArmsModeSwitches(job_.ChipSubCode())) soFar_ = job_.Core().WriteRegister(kModeSwitchArm, 1);
    soFar_ = job_.Core().WriteRegister(kModeRegister, value);
  }
  Status ReEnumerateAfterSwitch() {
    LOG_DBG("Re-enum device\r\n");
    const Status s = ReEnumerate(job_.cam, location_, sleepMsEnum_, kReEnumeratePauseMs);
    if (s != status::kOk) LOG_STATUS(s);
    return s;
  }
  Status Unlock() {
    LOG_DBG("Unlock flash\r\n");
    const Status s = job_.Core().Flash_Unlock(job_.flashType);
    if (s != status::kOk) LOG_STATUS(s);
    return s;
  }
  Status WriteRange(const std::vector<uint8_t>& data, uint32_t end) {
    const Status s = job_.Core().BasicDownloadSF(data, job_.flashType, 0, end, job_.state, job_.progress, nullptr);
    if (s != status::kOk) LOG_STATUS(s);
    return s;
  }

  DownloadJob& job_;
  ImageView image_;  // the caller's bytes: an envelope is typed as it came
  uint32_t sleepMsEnum_;
  bool freeExt_;
  bool startExt_;
  DeviceLocation location_;
  std::vector<uint8_t> sector0_;
  Status soFar_ = status::kOk;
};

Prepared CodeSlotPolicy::Run() {
  LOG_TRACE("Trace 062\r\n");
  job_.cam.Get_information_OS(&location_);
  LOG_DBG("Read sector 0\r\n");
  if (Status s = ReadSector(job_, 0, &sector0_)) return EndWith(s);
  LOG_DBG("Check device type\r\n");
  uint8_t device = kNormalMode;
  if (GetFWType_FamH(sector0_, &device, 0) == status::kInvalidArg) {
    LOG_DBG("Normal mode\r\n");
    device = kNormalMode;
  }
  LOG_DBG("Check target type\r\n");
  uint8_t target = 0;
  if (GetFWType_FamH(image_, &target, job_.size) == status::kInvalidArg) {
    LOG_ERR("Unknown FW type\n");
    return EndWith(status::kUnexpected);
  }
  if (device == famh::kExtSecure)
    if (Status s = CheckRunningSlot(&device)) return EndWith(s);

  const bool secureCamera = device == famh::kSecureCode || device == famh::kExtSecure;
  const char* refusal = nullptr;
  if (secureCamera && target == famh::kNonSecureCode) refusal = "Cannot write nonsecure FW to secure project.\r\n";
  if (device == kNormalMode && target == famh::kSecureCode) refusal = "Cannot write secure FW to non-secure project.\r\n";
  if (refusal) {
    LOG_TRACE("%s", refusal);
    LOG_DBG("%s", refusal);
    LOG_ERR("you cannot pass\r\n");
    return EndWith(status::kNoInterface);
  }
  if (device == kNormalMode) return PlainCamera(target);
  if (target == famh::kExtOnly || target == famh::kExtSecure) {
    const Prepared updated = UpdateExt();
    if (!updated.download) return updated;
  }
  return SwitchToExt(target);
}

// An Ext-secure camera runs the slot its prefix calls current only when that slot holds code
// (its signature at 0x100); otherwise it runs its Ext code alone. The prefix copy holds two
// slots: a current slot beyond them names no code the camera can run.
Status CodeSlotPolicy::CheckRunningSlot(uint8_t* deviceType) {
  LOG_DBG("Ext scure mode\r\n");
  const Prefix prefix(sector0_);
  const uint8_t current = prefix.CodeCurr();
  LOG_DBG("codeCurr = %d\r\n", current);
  if (current >= famh::kSlotsInPrefix) {
    LOG_DBG("preSig not found, device code Ext only\r\n");
    *deviceType = famh::kExtOnly;
    return status::kOk;
  }
  const uint32_t address = prefix.SlotAddress(current);
  LOG_DBG("Dump codeCurr address @0x%X check presig\r\n", address);
  std::vector<uint8_t> slotSector;
  if (Status s = ReadSector(job_, address / kSectorSize, &slotSector)) return s;
  if (!famh::HasCodeSignature(slotSector)) {
    LOG_DBG("preSig not found, device code Ext only\r\n");
    *deviceType = famh::kExtOnly;
  } else {
    LOG_DBG("preSig valid\r\n");
  }
  return status::kOk;
}

// Writes the image's Ext boot code (and its Ext version) under the camera's own prefix when
// the image's is newer or FreeExt asks for it. Continues with the switch into Ext code.
Prepared CodeSlotPolicy::UpdateExt() {
  const Prefix camera(sector0_);
  const Prefix image(image_);
  if (camera.ExtVersion() >= image.ExtVersion()) {
    if (!freeExt_) {
      LOG_DBG("Skip downgrade EXT\r\n");
      LOG_TRACE("Skip update Ext\r\n");
      return DownloadNext(soFar_);
    }
    LOG_DBG("Free Ext version\r\n");
    LOG_DBG("Free Ext mode, always update Ext\r\n");
  }
  // The Ext code ends where slot 0 starts; it must fit the sector buffer it is built in.
  const uint32_t extEnd = image.SlotAddress(0);
  if (extEnd < famh::kPrefixSize || extEnd > kSectorBuffer) {
    LOG_ERR("Ext code end 0x%X does not fit 0x%X\r\n", extEnd, static_cast<unsigned>(kSectorBuffer));
    return EndWith(status::kUnexpected);
  }
  LOG_TRACE("Update Ext code\r\n");
  LOG_DBG("Update Ext");
  LOG_DBG("Set 0x5A\r\n");
  SwitchMode(kEnterRom);
  if (sleepMsEnum_ != 0) {
    platform::Sleep(kBeforeReEnumerateMs);
    if (Status s = ReEnumerateAfterSwitch()) return EndWith(s);
  }
  platform::Sleep(kSwitchSettleMs);
  if (Status s = Unlock()) return EndWith(s);
  LOG_DBG("Keep prefix and update ext\r\n");
  image_.CopyOut(famh::kPrefixSize, sector0_.data() + famh::kPrefixSize, extEnd - famh::kPrefixSize);
  image_.CopyOut(2, sector0_.data() + 2, 4);
  LOG_DBG("Write prefix and ext 0 ~ 0x%X\r\n", extEnd);
  if (Status s = WriteRange(sector0_, extEnd)) return EndWith(s);
  if (startExt_) {
    LOG_DBG("Set 0xA5\r\n");
    SwitchMode(kRestart);
    platform::Sleep(kExtStartMs);
    if (Status s = ReEnumerateAfterSwitch()) return EndWith(s);
  }
  return DownloadNext(soFar_);
}

// An image of Ext code alone is done once the Ext code is in place; code goes on under the
// Ext code, which keeps the flash free for it.
Prepared CodeSlotPolicy::SwitchToExt(uint8_t targetType) {
  if (targetType == famh::kExtOnly) return EndWith(soFar_);
  LOG_DBG("Set 0x78 to Ext.\r\n");
  SwitchMode(kEnterExt);
  return BeforeDownload();
}

Prepared CodeSlotPolicy::PlainCamera(uint8_t targetType) {
  LOG_DBG("Device is normal mode, set 0x5A\r\n");
  SwitchMode(kEnterRom);
  platform::Sleep(kSwitchSettleMs);
  if (sleepMsEnum_ != 0) {
    platform::Sleep(kBeforeReEnumerateMs);
    if (Status s = ReEnumerateAfterSwitch()) return EndWith(s);
  }
  if (Status s = Unlock()) return EndWith(s);
  if (targetType == famh::kExtSecure)
    if (Status s = InstallPrefixAndExt()) return EndWith(s);
  return BeforeDownload();
}

// A plain camera getting a prefixed image: the prefix (with no current slot and slot 0's hash
// erased, so nothing boots an unwritten slot) and the Ext code go in first, the Ext code is
// started and takes the flash for the code.
Status CodeSlotPolicy::InstallPrefixAndExt() {
  LOG_DBG("Target type is secure\r\n");
  Prefix prefix(image_);
  prefix.raw[famh::kCodeCurrOffset] = famh::kNoSlot;
  prefix.raw[famh::kCodePrevOffset] = famh::kNoSlot;
  constexpr int kSlot0Hash = famh::kFirstSlot + 12;
  std::fill(prefix.raw + kSlot0Hash, prefix.raw + kSlot0Hash + 32, 0xFF);
  SwapPrefix(prefix.raw);
  std::vector<uint8_t> unit(famh::kPrefixUnit);
  image_.CopyOut(0, unit.data(), unit.size());
  std::copy(prefix.raw, prefix.raw + famh::kPrefixSize, unit.begin());
  LOG_DBG("Write prefix + ext to sector 0\r\n");
  if (Status s = WriteRange(unit, famh::kPrefixUnit)) return s;
  if (startExt_) {
    LOG_DBG("Set 0xA5 to applicate ext code\r\n");
    SwitchMode(kRestart);
    platform::Sleep(kPlainExtStartMs);
    if (Status s = ReEnumerateAfterSwitch()) return s;
  }
  LOG_DBG("Set 0x78 to Ext\r\n");
  SwitchMode(kEnterExt);
  platform::Sleep(kPlainExtStartMs);
  return status::kOk;
}

Prepared CodeSlotPolicy::BeforeDownload() {
  platform::Sleep(kBeforeDownloadMs);
  if (ArmsModeSwitches(job_.ChipSubCode())) soFar_ = job_.Core().WriteRegister(kModeSwitchArm, 1);
  if (Status s = Unlock()) return EndWith(s);
  return DownloadNext(soFar_);
}

}  // namespace

Prepared PrepareCodeSlotChip(DownloadJob& job) { return CodeSlotPolicy(job).Run(); }

}  // namespace zarvex
