/*
 * Runs the chips' download engines. Enter resets the state and Chunk takes each piece of the
 * image. On the sector kind, Finish releases the held-back header. CommandList reads the
 * command-list kind's unlock sequences to erase or to start programming. Each accepted chunk is
 * XORed into the checksum, and the pointer advances by its length even when nothing is written.
 */
#include "sim/download_engine.h"

#include <algorithm>

namespace zarvex::sim {
namespace {
constexpr uint32_t kCommandListEraseMicros = 150000;
}

void DownloadEngine::Enter() {
  active_ = true;
  programming_ = false;
  pointer_ = 0;
  checksum_ = 0;
  // Restarting with Enter makes sector erasing begin again from sector 0 and drops any held
  // header.
  erasedSector_ = -1;
  firstChunk_.clear();
}

bool DownloadEngine::Chunk(const uint8_t* data, uint32_t length) {
  if (!active_ || kind_ == DownloadKind::None) return false;
  for (uint32_t i = 0; i < length; ++i) checksum_ ^= data[i];
  // The mask wraps the last address into the part; for a 1 MiB part it is 0xFFFFF.
  const uint32_t mask = static_cast<uint32_t>(part_->Memory().size() - 1);
  if (kind_ == DownloadKind::Sectors) {
    const uint32_t last = (pointer_ + length - 1) & mask;
    // For example, pointer 0x0F00 and length 0x400 give last 0x12FF, so only sector 1 is erased
    // when sector 0 already is.
    for (int64_t sector = erasedSector_ + 1; sector <= static_cast<int64_t>(last / 4096); ++sector) {
      if (!controller_->EraseSector(static_cast<uint32_t>(sector) * 4096)) return false;
      erasedSector_ = sector;
    }
    if (pointer_ == 0) firstChunk_.assign(data, data + length);
    else if (!controller_->Program(pointer_, data, length, false)) return false;
  } else if (programming_) {
    // Only the part above the boot loader is written.
    uint32_t skip = pointer_ < writableFrom_ ? std::min(length, writableFrom_ - pointer_) : 0;
    if (skip < length && !controller_->Program(pointer_ + skip, data + skip, length - skip, false)) return false;
  }
  pointer_ += length;
  return true;
}

bool DownloadEngine::Finish(uint8_t value) {
  if (kind_ != DownloadKind::Sectors || !active_) return false;
  // Only value 1 programs the held header. An empty header still returns true.
  if (value == 1 && !firstChunk_.empty()) {
    if (!controller_->Program(0, firstChunk_.data(), static_cast<uint32_t>(firstChunk_.size()), false)) return false;
    firstChunk_.clear();
  }
  return true;
}

bool DownloadEngine::CommandList(const uint8_t* data, uint32_t length) {
  if (kind_ != DownloadKind::CommandList || !active_ || length % 3) return false;
  // Nine (address, value) writes; the usual unlock cycles 0x555 <- AA, 0x2AA <- 55 lead
  // each command: 80 then 10 erases, A0 enters programming.
  checksum_ = 0;
  int cycle = 0;
  bool eraseSetup = false;
  for (uint32_t i = 0; i < length; i += 3) {
    const uint16_t address = static_cast<uint16_t>((data[i] << 8) | data[i + 1]);
    const uint8_t value = data[i + 2];
    // Any write out of sequence resets both the unlock cycle and a pending erase setup.
    if (cycle == 0 && address == 0x0555 && value == 0xAA) cycle = 1;
    else if (cycle == 1 && address == 0x02AA && value == 0x55) cycle = 2;
    else if (cycle == 2 && address == 0x0555) {
      if (value == 0x80) eraseSetup = true;
      else if (value == 0x10 && eraseSetup) {
        const uint32_t size = static_cast<uint32_t>(part_->Memory().size());
        // The region from the boundary to the end is erased, and the fixed time is spent even when
        // the boundary lies past the part.
        if (writableFrom_ < size) part_->EraseRegion(writableFrom_, size - writableFrom_);
        time_->Spend(kCommandListEraseMicros);
        eraseSetup = false;
      } else if (value == 0xA0) {
        programming_ = true;
        pointer_ = 0;
        checksum_ = 0;
      }
      cycle = 0;
    } else {
      cycle = 0;
      eraseSetup = false;
    }
  }
  return true;
}

}  // namespace zarvex::sim
