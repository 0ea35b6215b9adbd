// Bulk flash transfers over control 15: the range download (erase, then one request per
// transfer block), the range dump, and the 32-byte-page layout of the oldest chips.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/chip/chip_traits.h"
#include "camera/chip/core.h"
#include "camera/base/trace_log.h"
#include "camera/flash/flash_parts.h"
#include "camera/link/xu_controls.h"

namespace zarvex {
namespace {

bool IsPage32FlashType(uint8_t flashType) {
  const FlashPart* part = FindFlashPart(flashType);
  return part && part->pageSize == 32;
}

// `size` image bytes from `address`: straight from the image while they lie inside it,
// otherwise copied into `scratch` with 0xFF beyond the image's end.
const uint8_t* ImageBlock(std::span<const uint8_t> image, uint64_t address, uint32_t size,
                          std::vector<uint8_t>& scratch) {
  if (address + size <= image.size()) return image.data() + address;
  scratch.assign(size, 0xFF);
  if (address < image.size()) std::memcpy(scratch.data(), image.data() + address, image.size() - address);
  return scratch.data();
}

Status Refuse(Status s) {
  LOG_STATUS(s);
  return s;
}

}  // namespace

Status core::BasicDownloadSF(std::span<const uint8_t> image, uint8_t flashType, uint32_t start, uint32_t end,
                             uint8_t* stage, uint8_t* percent, FlashProgressCallback progress, uint32_t origin) {
  if (!CheckExt()) return status::kPointer;
  if (!image.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (Status s = UploadFlashCommand(flashType)) return s;
  // Flash access goes on before either layout: the chips that need it ignore erases and
  // programs without it, and the split layout would otherwise report a write it never made.
  if (Status s = SetByte(xu::XU_ISP_ENABLE, 1)) return s;
  if (WritesPagesSplit(flashType))
    return BasicDownloadMX32(image, start, end, nullptr, nullptr, origin);

  uint32_t blockSize = 0;
  if (Status s = QueryLength(xu::XU_SF_DATA, &blockSize)) return s;
  blockSize = 0;
  if (Status s = QueryLength(xu::XU_SF_DATA, &blockSize)) return s;
  return EraseAndWriteRange(image, origin, start, end, blockSize, stage, percent, progress, true);
}

Status core::EraseAndWriteRange(std::span<const uint8_t> image, uint32_t origin, uint32_t start, uint32_t end,
                                uint32_t blockSize, uint8_t* stage, uint8_t* percent, FlashProgressCallback progress,
                                bool logErase) {
  // A device without a transfer block would never advance through the range.
  if (blockSize == 0) return Refuse(status::kFail);
  if (start < origin) return Refuse(status::kInvalidArg);
  for (uint64_t address = start; address < end; address += kSectorSize) {
    if (logErase) LOG_DBG("SE: 0x%X\n", static_cast<unsigned>(address));
    if (progress) progress(static_cast<uint32_t>(address));
    if (Status s = SetAddress(xu::XU_SF_SECTOR_ERASE, static_cast<uint32_t>(address))) return s;
  }

  // With 4096-byte blocks the device advances the address itself; smaller blocks each need it.
  const bool autoAdvance = blockSize == kBulkBlock4K;
  if (autoAdvance)
    if (Status s = SetAddress(xu::XU_SF_ADDRESS, start)) return s;
  std::vector<uint8_t> scratch;
  const uint64_t span = end - static_cast<uint64_t>(start);
  for (uint64_t address = start; address < end; address += blockSize) {
    if (stage) *stage = kStageWriting;
    if (percent) *percent = static_cast<uint8_t>((address - start) * 90 / span + 5);
    if (progress) progress(static_cast<uint32_t>(address));
    if (!autoAdvance)
      if (Status s = SetAddress(xu::XU_SF_ADDRESS, static_cast<uint32_t>(address))) return s;
    if (Status s = SetBytes(xu::XU_SF_DATA, blockSize, ImageBlock(image, address - origin, blockSize, scratch))) return s;
  }
  return status::kOk;
}

Status core::BasicUploadSF(std::span<uint8_t> out, uint8_t flashType, uint32_t start, uint32_t end,
                           FlashProgressCallback progress, uint32_t origin) {
  if (!CheckExt()) return status::kPointer;
  if (!out.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (end > start && (start < origin || end - origin > out.size())) return Refuse(status::kInvalidArg);
  // The upload ends with the length query of the bulk data control. A camera without that
  // control fails it here and again below, and is read through 64-byte blocks; only an upload
  // that failed while the camera does answer the query has lost part of the instruction set.
  const Status uploaded = UploadFlashCommand(flashType);
  uint32_t blockSize = 0;
  const Status query = QueryLength(xu::XU_SF_DATA, &blockSize);
  if (uploaded != status::kOk && query == status::kOk) return uploaded;
  if (query != status::kOk || blockSize == 0) return ReadRangeByFlashBlocks(out, origin, start, end, nullptr);
  return ReadRange(out, origin, start, end, blockSize, progress);
}

Status core::ReadRangeByFlashBlocks(std::span<uint8_t> out, uint32_t origin, uint32_t start, uint32_t end,
                                    FlashProgressCallback progress) {
  for (uint64_t address = start; address < end; address += kFlashBlockSize) {
    if (progress) progress(static_cast<uint32_t>(address));
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(kFlashBlockSize, end - address));
    if (Status s = ReadFlashBlock(static_cast<uint32_t>(address), count, out.data() + (address - origin))) return s;
  }
  return status::kOk;
}

Status core::ReadRange(std::span<uint8_t> out, uint32_t origin, uint32_t start, uint32_t end, uint32_t blockSize,
                       FlashProgressCallback progress) {
  const bool autoAdvance = blockSize == kBulkBlock4K;
  if (autoAdvance)
    if (Status s = SetAddress(xu::XU_SF_ADDRESS, start)) return s;
  std::vector<uint8_t> scratch;
  for (uint64_t address = start; address < end; address += blockSize) {
    if (progress) progress(static_cast<uint32_t>(address));
    if (!autoAdvance)
      if (Status s = SetAddress(xu::XU_SF_ADDRESS, static_cast<uint32_t>(address))) return s;
    // A last block that reaches past `end` is read aside and only the range is copied.
    if (address + blockSize <= end) {
      if (Status s = GetBytes(xu::XU_SF_DATA, blockSize, out.data() + (address - origin))) return s;
    } else {
      scratch.resize(blockSize);
      if (Status s = GetBytes(xu::XU_SF_DATA, blockSize, scratch.data())) return s;
      std::memcpy(out.data() + (address - origin), scratch.data(), end - address);
    }
  }
  return status::kOk;
}

Status core::BasicDownloadMX32(std::span<const uint8_t> image, uint32_t start, uint32_t end, uint8_t* stage,
                               uint8_t* percent, uint32_t origin) {
  LOG_IN("core::BasicDownloadMX32");
  if (!CheckExt()) return status::kPointer;
  if (!image.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (start < origin) return Refuse(status::kInvalidArg);
  std::vector<uint8_t> scratch;
  const uint64_t span = end - static_cast<uint64_t>(start);
  uint64_t sector = 0;
  for (uint64_t offset = start; offset < end; offset += kSectorSize, ++sector) {
    LOG_INF("core::BasicDownloadMX32 download data 0x%X", static_cast<unsigned>(offset));
    if (stage) *stage = kStageWriting;
    if (percent) *percent = static_cast<uint8_t>(5 + sector * (90 * kSectorSize) / span);
    const Status s = WriteMX32Sector(ImageBlock(image, offset - origin, kSectorSize, scratch), static_cast<uint32_t>(offset));
    if (s != status::kOk) {
      LOG_ERR("core::BasicDownloadMX32 download data 0x%X fail.", static_cast<unsigned>(offset));
      return s;
    }
  }
  return status::kOk;
}

Status core::WriteMX32Sector(const uint8_t* data4096, uint32_t address) {
  LOG_IN("core::WriteMX32Sector");
  if (!CheckExt()) return status::kPointer;
  if (!data4096) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (Status s = SetAddress(xu::XU_SF_SECTOR_ERASE, address)) return s;
  uint32_t length = 0;
  if (Status s = QueryLength(xu::XU_SF_DATA, &length)) return s;
  return WriteMX32Block(data4096, kSectorSize, address);
}

Status core::WriteMX32Block(const uint8_t* data, uint32_t length, uint32_t address) {
  if (!CheckExt()) return status::kPointer;
  if (!data || length % 64 != 0) return status::kInvalidArg;
  // Each 64-byte unit is one page-program of the chip; the 32-byte pages keep the last 32
  // bytes sent, so the first half of a unit travels in A and the second half in B, 32 bytes on.
  std::vector<uint8_t> a(length, 0xFF), b(length, 0xFF);
  for (uint32_t n = 0; n < length / 64; ++n) {
    std::memcpy(a.data() + 64 * n + 32, data + 64 * n, 32);
    std::memcpy(b.data() + 64 * n + 32, data + 64 * n + 32, 32);
  }
  if (Status s = SetAddress(xu::XU_SF_ADDRESS, address)) return s;
  if (Status s = SetBytes(xu::XU_SF_DATA, length, a.data())) return s;
  if (Status s = SetAddress(xu::XU_SF_ADDRESS, address + 32)) return s;
  return SetBytes(xu::XU_SF_DATA, length, b.data());
}

bool core::WritesPagesSplit(uint8_t flashType) {
  return CheckExt() && IsPage32FlashType(flashType) && TraitsOfChip(pExt()->ChipCode).page32ThroughMx32;
}

}  // namespace zarvex
