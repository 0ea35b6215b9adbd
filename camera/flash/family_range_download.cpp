// The family range download of CoreFamH, A, B and AF: the part's instruction set, then the
// erase and block loops of the core, without switching flash access on (their callers have).
#include "camera/base/trace_log.h"
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

Status MyCoreExtBase::BasicDownloadSF(std::span<const uint8_t> data, uint8_t flashType, uint32_t from, uint32_t to,
                                      uint8_t* stage, uint8_t* percent, FlashProgressCallback callback) {
  if (!CheckExt()) return status::kPointer;
  if (!data.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  core::UploadFlashCommand(flashType);  // a failed upload shows at the callers' compare
  uint32_t block = 0;
  if (Status s = TransferBlock(&block)) return s;
  block = 0;
  if (Status s = TransferBlock(&block)) return s;
  return EraseAndWriteRange(data, 0, from, to, block, stage, percent, callback, traits_->downloadLogsErase);
}

}  // namespace zarvex
