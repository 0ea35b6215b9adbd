#include "cli/download_progress.h"

#include <algorithm>

namespace zarvex::cli {
namespace {

// The erase reports small values (up to 5) while the state is still kStart; the write
// reports 5 .. 95 as it goes; 100 ends. Block transfers are at most this long.
constexpr int kWriteStart = 5;
constexpr int kWriteEnd = 95;
constexpr size_t kLargestBlock = 4096;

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
    // back and then writes the first block: from the last block on, that is what comes next.
    const bool lastBlock = payload_ <= kLargestBlock ||
                           percent_ >= static_cast<int>((payload_ - kLargestBlock) * (kWriteEnd - kWriteStart) / payload_) +
                                           kWriteStart;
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
