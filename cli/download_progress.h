// The download's progress line: the phase and the percentage, derived from what the download
// reports (its state code, and the percentage it hands its callback), on standard error when
// that is a terminal and the run prints no JSON.
#pragma once
#include <cstddef>
#include <cstdint>

#include "cli/commands.h"
#include "cli/flash_reading.h"

namespace zarvex::cli {

// The state codes a download writes.
namespace download_state {
inline constexpr uint8_t kStart = 22;     // preparing the flash, then erasing it
inline constexpr uint8_t kWriting = 23;   // writing every block but the first
inline constexpr uint8_t kChecksum = 24;  // the chip checks what was written
inline constexpr uint8_t kEnd = 25;
inline constexpr uint8_t kPreparing = 26;  // before the flash is touched (mode switches)
inline constexpr uint8_t kFailed = 27;
}  // namespace download_state

class DownloadProgress {
 public:
  // `payload`: the bytes to write (the image without its envelope); `reset`: whether the
  // download ends with a restart.
  DownloadProgress(const Context& context, size_t payload, bool reset);

  // One report of the download: its state code now and the value it handed the callback.
  void Report(uint8_t state, int value);
  // The download returned; when it succeeded and restarts the camera, the camera is waited for.
  void Returned(bool succeeded);
  // The restarted camera is back.
  void CameraBack();

 private:
  ProgressLine line_;
  size_t payload_;
  bool reset_;
  int percent_ = 0;
  uint64_t writeReports_ = 0;
  uint64_t block_ = 0;  // the transfer block, once the write reports show it
};

}  // namespace zarvex::cli
