// The family download procedure: flash access on, the code signature destroyed, the sectors
// erased from the top down, every transfer block but the first written, read back and
// compared, and only then the first block (which carries the image's header) written and
// checked. Until that last write the first block stays erased, so a camera cut off on the way
// boots its ROM, never firmware that was not verified. The families differ by their traits;
// CoreFamD and CoreFamH have procedures of their own built from the same steps.
#include "camera/flash/family_download.h"

#include <algorithm>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/flash/family_soft_reset.h"
#include "camera/flash/image_fit.h"
#include "camera/flash/flash_parts.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint32_t kSectorSize = core::kSectorSize;
constexpr uint32_t kIspSettleMs = 300;
constexpr uint32_t kEraseSettleMs = 300;
constexpr uint32_t kEraseSleepPerSectorMs = 50;  // what SectorEraseRange waits, as logged
constexpr int kBlockRetries = 3;
constexpr uint32_t kBlockRetryPauseMs = 10;
constexpr Status kResultBeforeSoftReset = 995;   // CoreFamB leaves the chip alone after it

// Image byte 2 for the parts whose firmware must not take the flash-class code there.
constexpr uint8_t kByte2Type10 = 10, kByte2TypeExtension = 75, kByte2Type87 = 87;

// CoreFamE's clock registers, set between the ISP switch and its wait.
constexpr uint16_t kClockSetup = 0x2091;
constexpr uint8_t kClockSetupValue = 0x54;
constexpr uint16_t kModelRegister = 0x2051;
constexpr uint8_t kModelWithClockToggle = 0x40;
constexpr uint16_t kClockToggle = 0x2C09;

// One block transfer with the download's retry rule: a camera that is gone ends it at once,
// any other failure is tried 3 more times, 10 ms apart.
template <typename Transfer>
Status Retried(Transfer transfer, const char* failLine, const char* retryOkLine, uint32_t pos) {
  Status s = transfer();
  for (int retry = 0; retry < kBlockRetries && s != status::kOk && s != status::kDeviceGone; ++retry) {
    platform::Sleep(kBlockRetryPauseMs);
    LOG_WRN(failLine, static_cast<int>(pos));
    s = transfer();
    if (s == status::kOk) LOG_INF(retryOkLine, static_cast<int>(pos));
  }
  return s;
}

void SetClockRegisters(MyCoreExtBase& e) {
  e.WriteRegister(kClockSetup, kClockSetupValue);
  uint8_t model = 0;
  if (e.ReadRegister(kModelRegister, &model) != status::kOk || model < kModelWithClockToggle) return;
  uint8_t toggle = 0xFF;
  if (e.ReadRegister(kClockToggle, &toggle) != status::kOk) return;
  if (toggle == 0 || toggle == 1) e.WriteRegister(kClockToggle, toggle ^ 1);
}

// Steps before the erase: the flash-class byte, the part's instruction set, the byte-2 rule and
// flash access.
Status Prepare(FamilyDownload& run) {
  MyCoreExtBase& e = run.Engine();
  const FamilyTraits& t = run.Traits();
  e.PatchImageFlashMode({run.Image(), run.Size()}, run.FlashType());
  run.Report(FamilyDownload::kStateStart, 5);
  LOG_INF("Update flash command");
  if (run.FlashType() != flash_type::kExtension)
    if (Status s = e.UpdateFlashCommand(run.FlashType())) return s;
  LOG_INF("SetFlashType ok");
  const uint8_t type = run.FlashType();
  if (type == kByte2Type10 || type == kByte2TypeExtension) run.Image()[2] = 0x7F;
  if (type == kByte2Type87) run.Image()[2] = 0x70;
  if (t.downloadIsp == DownloadIsp::kSwitchOn) {
    LOG_INF("ISP Enable");
    if (Status s = e.SetISPEnable(1)) return s;
    if (t.downloadSetsClockRegisters) SetClockRegisters(e);
  }
  if (t.downloadIsp != DownloadIsp::kNone) platform::Sleep(kIspSettleMs);
  return status::kOk;
}

void LogEachSectorSleep(int count) {
  LOG_INF("Start erase %d sectors.(each se sleep %d ms)", count, static_cast<int>(kEraseSleepPerSectorMs));
}

Status EraseStandard(FamilyDownload& run, uint32_t count) {
  const FamilyTraits& t = run.Traits();
  const int n = static_cast<int>(count);
  LOG_INF("## Erase %d sectors ##", n);
  if (t.sectorVariantLogs) {
    LogEachSectorSleep(n);
    platform::Sleep(kEraseSettleMs);
  } else {
    if (t.downloadEraseSettles) platform::Sleep(kEraseSettleMs);
    run.LogEraseStart(count, true);
  }
  return run.EraseSectors(count);
}

void RestartStandard(MyCoreExtBase& e, Status result) {
  const bool gone = result == status::kDeviceGone;
  switch (e.Traits().downloadRestart) {
    case DownloadRestart::kChipRestart:
      if (!gone) e.ResetChip();
      break;
    case DownloadRestart::kRomLatchClearedFirst:
      e.WriteRegister(MyCoreExtBase::kRomLatchRegister, 0);
      if (!gone) e.ResetChip();
      break;
    case DownloadRestart::kSoftReset:
      if (!gone) FamilySoftReset(e);
      break;
    case DownloadRestart::kSoftResetUnless995:
      if (!gone && result != kResultBeforeSoftReset) FamilySoftReset(e);
      break;
  }
}

Status DownloadStandard(FamilyDownload& run, int reset, int eraseAll) {
  Status result = Prepare(run);
  if (result == status::kOk) {
    uint32_t count = 0;
    if (!run.CountSectors(eraseAll != 0, &count)) return status::kNothingToDo;
    result = EraseStandard(run, count);
    if (result == status::kOk) result = run.WriteAndVerify();
  }
  if (reset) RestartStandard(run.Engine(), result);
  run.Finish();
  return result;
}

}  // namespace

void FamilyDownload::Report(uint8_t state, uint8_t percent) {
  if (state_) *state_ = state;
  if (progress_) *progress_ = percent;
  if (callback_) callback_(percent);
}

bool FamilyDownload::CountSectors(bool eraseAll, uint32_t* count) {
  if (!eraseAll) {
    *count = static_cast<uint32_t>((uint64_t{size_} + kSectorSize - 1) / kSectorSize);
    return true;
  }
  if (flashType_ == flash_type::kUnknown) {
    if (state_) *state_ = kStateRefused;
    if (progress_) *progress_ = 100;
    return false;
  }
  uint32_t flashSize = 0;
  char name[kFlashNameCapacity] = {};
  engine_.GetFlashSizeAndName(flashType_, &flashSize, name);
  *count = flashSize / kSectorSize;
  return true;
}

void FamilyDownload::LogEraseStart(uint32_t count, bool sleepLine) const {
  LOG_INF("Start erase %d sectors", static_cast<int>(count));
  if (sleepLine) LogEachSectorSleep(static_cast<int>(count));
}

Status FamilyDownload::EraseSectors(uint32_t count) {
  if (Status s = CheckImageFitsFlash(engine_, flashType_, size_)) return s;
  const Status s = engine_.SectorEraseRange(0, count, callback_);
  LOG_INF("Erase finished");
  if (s != status::kOk) LOG_ERR("Sector erase fail.");
  return s;
}

Status FamilyDownload::WriteAndVerify() {
  const bool variant = Traits().sectorVariantLogs;
  if (!variant) LOG_INF("Get property size");
  uint32_t block = 0;
  if (Status s = engine_.TransferBlock(&block)) return s;
  if (Status s = engine_.TransferBlock(&block)) return s;
  // The image and the read-back buffer reach one sector past the image, and a block of 0
  // would never advance.
  if (block == 0 || block > kSectorSize) {
    LOG_ERR("Transfer block of %u bytes\r\n", block);
    return status::kFail;
  }

  if (!variant) LOG_INF("Start write data to flash.");
  if (variant) LOG_INF("Start write %d bytes to flash ", static_cast<int>(size_));
  else LOG_INF("Start write %d bytes to flash.", static_cast<int>(size_));
  for (uint32_t pos = block; pos < size_; pos += block) {
    Report(kStateWriting, static_cast<uint8_t>(uint64_t{pos} * 90 / size_ + 5));
    const uint8_t* data = image_ + pos;
    if (Status s = Retried([&] { return WriteBlock(pos, block, data); }, "write %d fail, retry..",
                           "retry write %d ok", pos))
      return s;
  }
  LOG_INF("Write finished");

  LOG_INF("Read back to check");
  std::vector<uint8_t> back(size_t{size_} + block, 0);
  for (uint32_t pos = block; pos < size_; pos += block) {
    uint8_t* out = back.data() + pos;
    if (Status s = Retried([&] { return engine_.Read_Block(pos, block, out); }, "read sector %d fail, retry..",
                           "read write sector %d ok", pos))
      return s;
  }
  LOG_INF("Read finished");
  if (size_ > block) {
    const auto diff = std::mismatch(back.begin() + block, back.begin() + size_, image_ + block);
    if (diff.first != back.begin() + size_) {
      const auto at = static_cast<uint32_t>(diff.first - back.begin());
      LOG_ERR("Compare diff addr @ %d (0x%X)", static_cast<int>(at), at);
      LOG_ERR("Compare fail.");
      return status::kNothingToDo;
    }
  }
  if (!variant) LOG_INF("Compare success");
  return WriteFirstBlock(block, back.data());
}

Status FamilyDownload::WriteBlock(uint32_t address, uint32_t length, const uint8_t* data) {
  if (engine_.WritesPagesSplit(flashType_)) return engine_.WriteMX32Block(data, length, address);
  return engine_.Write_Block(address, length, data);
}

Status FamilyDownload::WriteFirstBlock(uint32_t block, uint8_t* readBack) {
  const FamilyTraits& t = Traits();
  if (t.firstBlockCheck == FirstBlockCheck::kNone) return WriteBlock(0, block, image_);
  LOG_INF("Write last one");
  Status s = WriteBlock(0, block, image_);
  if (s != status::kOk && t.firstBlockWriteChecked) {
    LOG_ERR("Write 1st 1K fail.");
    return s;
  }
  LOG_INF("Checking last one");
  s = engine_.Read_Block(0, block, readBack);
  bool same = s == status::kOk;
  for (uint32_t i = 0; same && i < block; ++i)
    same = readBack[i] == image_[i] || (i == 2 && t.firstBlockCheck == FirstBlockCheck::kSkipByte2);
  if (!same) {
    // No header that failed its check stays in the flash; a check read that failed counts as
    // failed, with its own status.
    LOG_ERR("Write 1K fail");
    engine_.SectorErase(0);
    return s != status::kOk ? s : status::kNothingToDo;
  }
  LOG_INF("All done");
  return s;
}

Status MyCoreExtBase::Download_FW(uint8_t* image, uint32_t size, uint8_t flashType, int, int, uint8_t* state,
                                  uint8_t* progress, int reset, int eraseAll, EraseProgressCallback callback,
                                  const uint8_t* extra) {
  LOG_ETC("=====  IN %s::Download_FW \r\n", traits_->name);
  if (!CheckExt()) return status::kPointer;
  if (MissingParameter(image)) return status::kInvalidArg;
  FamilyDownload run(*this, image, size, flashType, state, progress, callback);
  Status result = status::kNotImplemented;
  switch (traits_->download) {
    case DownloadProcedure::kStandard: result = DownloadStandard(run, reset, eraseAll); break;
    case DownloadProcedure::kCodeBank: result = DownloadCodeBank(run, reset, eraseAll, extra); break;
    case DownloadProcedure::kCodeSlots: result = DownloadCodeSlots(run, reset, eraseAll, extra); break;
    case DownloadProcedure::kChecksum:
      LOG_ERR("The checksum-verified download is not built\r\n");
      break;
  }
  LOG_ETC("===== OUT %s::Download_FW \r\n", traits_->name);
  return result;
}

}  // namespace zarvex
