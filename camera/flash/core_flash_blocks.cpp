// 64-byte flash blocks through control 22 (or the register SPI master on the older chips) and
// the upload of the flash part's instruction set.
#include <algorithm>
#include <cstring>

#include "camera/chip/chip_traits.h"
#include "camera/chip/core.h"
#include "camera/flash/flash_command_set.h"
#include "camera/base/trace_log.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

// Logs and returns kInvalidArg for the size checks; the null checks log their own text instead.
Status InvalidArgument() {
  LOG_STATUS(status::kInvalidArg);
  return status::kInvalidArg;
}

}  // namespace

Status core::ReadFlashBlock(uint32_t address, uint32_t count, uint8_t* out) {
  if (!CheckExt()) return status::kPointer;
  if (!out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  // A read always fetches a whole kFlashBlockSize block through the page-program control and
  // copies only the first count bytes. A count of zero fetches the block but copies nothing.
  if (count > kFlashBlockSize) return InvalidArgument();
  if (Status s = SetAddress(xu::XU_SF_ADDRESS, address)) return s;
  uint8_t block[kFlashBlockSize];
  if (Status s = GetBytes(xu::XU_SF_PAGE_PROGRAM, kFlashBlockSize, block)) return s;
  std::memcpy(out, block, count);
  return status::kOk;
}

Status core::WriteFlashBlock(uint32_t address, uint32_t count, const uint8_t* data) {
  if (!CheckExt()) return status::kPointer;
  if (!data) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  const BlockWrite style = TraitsOfChip(pExt()->ChipCode).blockWrite;
  // Both extension-unit styles send a full block padded with 0xFF, which leaves the unwritten
  // flash bytes as they were. The counted style spends byte 0 on the length, so a 64-byte block
  // holds at most 63 data bytes.
  if (style != BlockWrite::kRegisterSpi) {
    const bool counted = style == BlockWrite::kExtensionUnitCounted;
    if (count > kFlashBlockSize - (counted ? 1 : 0)) return InvalidArgument();
    if (Status s = SetAddress(xu::XU_SF_ADDRESS, address)) return s;
    uint8_t block[kFlashBlockSize];
    std::memset(block, 0xFF, sizeof block);
    if (counted) block[0] = static_cast<uint8_t>(count);
    std::memcpy(block + (counted ? 1 : 0), data, count);
    return SetBytes(xu::XU_SF_PAGE_PROGRAM, kFlashBlockSize, block);
  }
  // The register SPI path sends a single page record, whose limit is its own kMaxData rather than
  // the block size.
  if (count > SpiPageRecord::kMaxData) return InvalidArgument();
  SpiPageRecord record;
  // The top address byte carries bits 23..16, so parts above 64 KiB are addressed correctly.
  record.address = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                    static_cast<uint8_t>(address)};
  std::copy(data, data + count, record.data.begin());
  record.count = static_cast<uint16_t>(count);
  return SpiPageProgram(record);
}

Status core::UploadFlashCommand(uint8_t flashType) {
  if (!CheckExt()) return status::kPointer;
  // The command set is chosen from the flash type and the chip code, and is sent without
  // narration.
  return SendFlashCommandSet(*this, CommandSetToUpload(flashType, pExt()->ChipCode), UploadNarration::kQuiet);
}

}  // namespace zarvex
