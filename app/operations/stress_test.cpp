/*
 * A three-state button machine shared between the window thread (Press, ButtonCaption, CycleText)
 * and the stress thread (Run). For that reason state_ and shownCycle_ are atomics. Press moves the
 * test from idle to running and turns stress logging on. A second press moves it to cancelling,
 * and the cycle loop checks for that before each cycle. Run always returns the state to idle and
 * turns the logging off, whatever the outcome.
 */
#include "app/operations/stress_test.h"

#include <cstdio>

#include "app/reporting/result_codes.h"
#include "platform/os/clock.h"

namespace zarvex::app {
namespace {

constexpr uint32_t kClearLogEvery = 50;
constexpr uint32_t kRelistSettleMs = 1000;
constexpr uint32_t kBetweenCyclesMs = 500;

}  // namespace

// Returns true only on the press that starts a test; while cancelling, further presses only log.
bool StressTest::Press() {
  switch (state_) {
    case kIdle:
      log_.SetStressLogging(true);
      log_.Append("Stress test start\r\n");
      state_ = kRunning;
      return true;
    case kRunning:
      log_.Append("Cancel stress test, please wait...\r\n");
      state_ = kCancelling;
      return false;
    case kCancelling:
      log_.Append("Stress test is cancling, please wait...\r\n");
      return false;
  }
  return false;
}

const char* StressTest::ButtonCaption() const {
  switch (state_) {
    case kRunning: return "Cancel";
    case kCancelling: return "Canceling";
    case kIdle: break;
  }
  return "Stress Test";
}

std::string StressTest::CycleText() const { return std::to_string(shownCycle_) + " /"; }

int StressTest::Run(bool enabled, int count) {
  const int code = Cycles(enabled, count);
  state_ = kIdle;
  log_.Append(code == result::kSuccess ? "Stress test finished ok\r\n" : "Stress test finished fail\r\n");
  log_.SetStressLogging(false);
  return code;
}

int StressTest::Cycles(bool enabled, int count) {
  if (!cameras_.Current()) {
    log_.Append("No Camera\r\n");
    return result::kDeviceNotFound;
  }
  // A cleared check box or a zero count ends the test before any download, with kUnknownError.
  if (!enabled || count == 0) return result::kUnknownError;
  // The cast turns -1 into 4294967295 cycles. The state is tested before each cycle, so a cancel
  // lets the current download finish.
  for (uint32_t cycle = 0; cycle < static_cast<uint32_t>(count) && state_ == kRunning;) {
    shownCycle_ = static_cast<int>(cycle + 1);
    char header[96];
    std::snprintf(header, sizeof header, "######## Stress Test %u / %d ########\r\n", cycle + 1, count);
    log_.Append(header);
    operations_.Download();
    // The window lists the cameras again after every operation; the download restarted this one.
    cameras_.Enumerate();
    platform::Sleep(static_cast<uint32_t>(settings_.stressDelay));
    if (cameras_.Listed() == 0) {
      log_.Append("Update device list.\r\n");
      cameras_.Enumerate();
      platform::Sleep(kRelistSettleMs);
    }
    // The cycle count is raised here, so the log is cleared after every 50th completed cycle.
    if (++cycle % kClearLogEvery == 0) log_.Clear();
    platform::Sleep(kBetweenCyclesMs);
    // The result is read only after the relist and the waits, so a failing cycle still waits out
    // its delays before the test stops.
    if (operations_.ResultCode() != result::kSuccess) {
      log_.Append("Error occured in stress test, stop.\r\n");
      return operations_.ResultCode();
    }
  }
  return result::kSuccess;
}

}  // namespace zarvex::app
