#include "cli/download_progress.h"

#include <algorithm>

namespace zarvex::cli {
namespace {

// The erase reports small values (up to 5) while the state is still kStart; the write reports
// pos × 90 / size + 5 before it sends the block at pos = B, 2B, ... (B: the camera's transfer
// block); 100 ends.
constexpr uint64_t kWriteStart = 5;
constexpr uint64_t kWriteSpan = 90;

// The transfer block that the n-th write report `value` shows: n × B × 90 / size lies in
// [value − 5, value − 4), and B is a power of two. 0 while more than one fits.
uint64_t TransferBlock(uint64_t size, uint64_t n, uint64_t value) {
  if (value < kWriteStart || n == 0) return 0;
  uint64_t found = 0;
  for (uint64_t b = 256; b <= 65536; b *= 2) {
    const uint64_t scaled = n * b * kWriteSpan / size;  // what the download computes
    if (scaled != value - kWriteStart) continue;
    if (found) return 0;
    found = b;
  }
  return found;
}

}  // namespace

DownloadProgress::DownloadProgress(const Context& context, size_t payload, bool reset)
    : line_(context, "prepare", 100), payload_(payload), reset_(reset) {
  line_.Show(0);
}

void DownloadProgress::Report(uint8_t state, int value) {
  // Values above 100 are flash addresses (a range write of a boot-code update reports those).
  if (value >= 0 && value <= 100) percent_ = std::max(percent_, value);
  if (state == download_state::kPreparing) {
    line_.Relabel("prepare");
  } else if (state == download_state::kStart) {
    line_.Relabel("erase");
  } else if (state == download_state::kWriting) {
    // The write reports each block before it sends it, and nothing while it reads everything
    // back and then writes the first block: after the last block, that is what comes next.
    ++writeReports_;
    if (value >= 0 && !block_) block_ = TransferBlock(payload_, writeReports_, static_cast<uint64_t>(value));
    const bool lastBlock = block_ && (writeReports_ + 1) * block_ >= payload_;
    line_.Relabel(lastBlock ? "verify, first block" : "write");
  } else if (state == download_state::kChecksum) {
    line_.Relabel("verify");
  } else if (state == download_state::kEnd) {
    line_.Relabel(reset_ ? "reset" : "done");
  } else if (state == download_state::kFailed) {
    line_.Relabel("failed");
  }
  line_.Show(static_cast<uint64_t>(percent_));
}

void DownloadProgress::Returned(bool succeeded) {
  line_.Relabel(!succeeded ? "failed" : reset_ ? "reset" : "done");
  line_.Show(static_cast<uint64_t>(percent_));
}

void DownloadProgress::CameraBack() {
  line_.Relabel("done");
  line_.Show(static_cast<uint64_t>(percent_));
}

}  // namespace zarvex::cli
