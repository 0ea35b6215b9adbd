// Reading the flash back: the family range dump and the whole-flash dump, which reads at least
// 64 KiB, except on CoreFamAF, whose dump reads exactly the size through its code-memory
// controls (22: address, 23: data).
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

constexpr uint32_t kMinimumDump = 0x10000;

}  // namespace

Status MyCoreExtBase::BasicUploadSF(std::span<uint8_t> out, uint8_t flashType, uint32_t from, uint32_t to,
                                    FlashProgressCallback callback) {
  if (!CheckExt()) return status::kPointer;
  if (!out.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (to > from && to > out.size()) {
    LOG_STATUS(status::kInvalidArg);
    return status::kInvalidArg;
  }
  if (traits_->dumpUpdatesCommands) UpdateFlashCommand(flashType);  // the read instruction is the same in every set
  uint32_t block = 0;
  if (TransferBlock(&block) != status::kOk || block == 0) {
    const Status s = ReadRangeByFlashBlocks(out, 0, from, to, callback);
    if (s && traits_->dumpLogsAccessFail) LOG_ERR("[0x%X] Access flash fail", static_cast<unsigned>(s));
    return s;
  }
  if (block != kBulkBlock4K) {
    block = 0;
    if (Status s = TransferBlock(&block)) return s;
  }
  return ReadRange(out, 0, from, to, block, callback);
}

Status MyCoreExtBase::Upload_FW(uint8_t* out, uint8_t flashType, uint32_t size, FlashProgressCallback callback) {
  if (!CheckExt()) return status::kPointer;
  if (!out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (traits_->dumpThroughCodeMemory) return UploadThroughCodeMemory(out, size, callback);
  const uint32_t length = std::max(size, kMinimumDump);
  return BasicUploadSF({out, length}, flashType, 0, length, callback);
}

Status MyCoreExtBase::UploadThroughCodeMemory(uint8_t* out, uint32_t size, FlashProgressCallback callback) {
  uint32_t block = 0;
  Status s = pExt()->GetXULength(xu::XU_DUMP_DATA, &block);
  if (s == status::kOk) s = pExt()->GetXULength(xu::XU_DUMP_DATA, &block);
  if (s < 0 || block == 0) {
    LOG_ERR("*** PropertySize fail. (0x%.8X)", static_cast<unsigned>(s));
    return s < 0 ? s : status::kFail;
  }
  // A failed block does not stop the dump (the rest is still worth having), but the dump as
  // a whole fails with the first failure, not with whatever the last block answered.
  Status first = status::kOk;
  std::vector<uint8_t> data(block);
  for (uint64_t pos = 0; pos < size; pos += block) {
    if (callback) callback(static_cast<uint32_t>(pos));
    // The address carries a third byte so that parts above 64 KiB do not wrap.
    const uint8_t address[4] = {static_cast<uint8_t>(pos), static_cast<uint8_t>(pos >> 8),
                                static_cast<uint8_t>(pos >> 16), 0};
    Status step = SetBytes(xu::XU_SF_PAGE_PROGRAM, sizeof address, address);
    if (step == status::kOk) step = GetBytes(xu::XU_DUMP_DATA, block, data.data());
    if (step == status::kOk) {
      std::memcpy(out + pos, data.data(), std::min<uint64_t>(block, size - pos));
    } else if (first == status::kOk) {
      first = step;
    }
  }
  return first;
}

}  // namespace zarvex
