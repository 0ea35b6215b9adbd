// The camera's download: refuses a write-protected camera, opens the image's envelope into a
// working copy, runs the preparation the camera's chip needs (its download policy, a switch
// into its ROM, a re-find), then hands the payload to the family procedure, and tries a failed
// download again on the chips that are retried.
#include <cstring>
#include <limits>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/chip/chip_traits.h"
#include "camera/device/camera_facade.h"
#include "camera/device/download_job.h"
#include "camera/device/re_enumeration.h"
#include "camera/flash/family_download.h"
#include "camera/flash/image_fit.h"
#include "zarvex/camera.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

constexpr size_t kEnvelopeHeader = 80;
constexpr size_t kCopySlack = 4096;
constexpr int kDownloadRetries = 3;  // the counter's first value: four retries follow the first attempt
constexpr uint32_t kRetrySettleMs = 2000;
constexpr uint32_t kRetryPauseMs = 200;

const ChipTraits& ChipOf(camera& cam) { return TraitsOfChip(cam.hand->pExt()->ChipCode); }

Prepared Prepare(DownloadJob& job) {
  switch (ChipOf(job.cam).downloadPreparation) {
    case DownloadPreparation::kNone: return DownloadNext();
    case DownloadPreparation::kCodeSlotPolicy: return PrepareCodeSlotChip(job);
    case DownloadPreparation::kBankModes: return PrepareBankChip(job);
    case DownloadPreparation::kRomAndRefind: return PrepareRomRefindChip(job);
    case DownloadPreparation::kResetToRom: return PrepareResetToRomChip(job);
    case DownloadPreparation::kBootLoaderCheck: return PrepareBootLoaderChip(job);
  }
  return DownloadNext();
}

// The family procedure; a failure on the retried chips is tried again at most four times,
// each time after finding the camera again when it restarts at the end of a download.
Status DownloadLoop(DownloadJob& job) {
  int retries = kDownloadRetries;
  for (;;) {
    if (HandMissing(job.cam.hand.get()) || !job.cam.hand->pExt()) return status::kPointer;
    LOG_BMK("===== INVOKE FUNCTION : Download_FW =====\n");
    const Status result = job.Core().Download_FW(job.payload, job.payloadSize, job.flashType, job.reserved1,
                                                 job.reserved2, job.state, job.progress, job.reset, job.eraseAll,
                                                 job.callback, job.extra);
    LOG_BMK("=========================================\n");
    if (result == status::kOk || !ChipOf(job.cam).retriesFailedDownload) return result;
    if (retries-- < 0) return result;
    LOG_ERR(" !!! Download FAIL, retry !!! \r\n");
    if (job.reset == 0) continue;
    if (Status s = ReEnumerate(job.cam, job.location, kRetrySettleMs, kRetryPauseMs)) {
      LOG_ERR(" !!! Retry FAIL, Device lost !!! \r\n");
      return s;
    }
  }
}

Status RunDownload(DownloadJob& job) {
  if (!job.cam.hand->pExt()) return status::kPointer;
  // An image larger than the fitted part would wrap round on it: refused before any write.
  if (Status s = CheckImageFitsFlash(job.Core(), job.flashType, job.payloadSize)) return s;
  // The standard procedure refuses an erase-all without a flash type (it has no size to go by);
  // it is refused here already, before a preparation could erase the camera's first sector.
  if (job.eraseAll && job.flashType == flash_type::kUnknown &&
      job.Core().Traits().download == DownloadProcedure::kStandard) {
    if (job.state) *job.state = FamilyDownload::kStateRefused;
    if (job.progress) *job.progress = 100;
    return status::kNothingToDo;
  }
  const Prepared prepared = Prepare(job);
  if (!prepared.download) return prepared.status;
  return DownloadLoop(job);
}

}  // namespace

Status camera::Download_FW(const uint8_t* image, size_t size, uint8_t flashType, int reserved1, int reserved2,
                           uint8_t* state, uint8_t* progress, int reset, int eraseAll, ProgressCallback callback,
                           const uint8_t* extra) {
  static constexpr const char* kName = "camera::Download_FW";
  LOG_IN(kName);
  if (MissingParameter(image)) return status::kInvalidArg;
  if (HandMissing(hand.get())) return status::kPointer;
  LOG_TRACE("IN Download_FW()\r\n");
  auto finish = [&](Status s) {
    LOG_OUT(kName);
    LOG_TRACE("OUT Download_FW()\r\n");
    return s;
  };
  // A camera without its extension unit cannot say; it counts as not protected.
  if (hand->pExt() && hand->Core().CheckWriteProtected() != 0) {
    LOG_ERR("Device is protected\r\n");
    return finish(status::kFail);
  }
  if (size > std::numeric_limits<uint32_t>::max() - kCopySlack) return finish(status::kInvalidArg);

  std::vector<uint8_t> copy;  // size + 4096 bytes, the slack 0xFF; released on every return
  const Status opened = FWDecryption(image, size, &copy);
  uint8_t* payload = copy.data();
  size_t payloadSize = size;
  if (opened == status::kOk) {
    if (size < kEnvelopeHeader) return finish(status::kUnexpected);
    payload += kEnvelopeHeader;
    payloadSize -= kEnvelopeHeader;
  } else if (opened != status::kNotImplemented) {
    return finish(opened);
  }
  DownloadJob job{.cam = *this, .image = image, .size = size, .payload = payload,
                  .payloadSize = static_cast<uint32_t>(payloadSize), .flashType = flashType,
                  .reserved1 = reserved1, .reserved2 = reserved2, .state = state, .progress = progress,
                  .reset = reset, .eraseAll = eraseAll, .callback = callback, .extra = extra, .location = {}};
  Get_information_OS(&job.location);
  return finish(RunDownload(job));
}

}  // namespace zarvex
