// The stress test: the Download operation repeated on the selected camera a given number of
// times, each cycle waiting for the download to end, with every log line also kept in
// "StressTest.txt". The window's button starts it and asks it to stop; a running download always
// completes.
#pragma once
#include <atomic>
#include <string>

#include "app/cameras/camera_list.h"
#include "app/operations/operations.h"
#include "app/reporting/station_log.h"
#include "app/settings/tool_settings.h"

namespace zarvex::app {

class StressTest {
 public:
  enum State { kIdle = 0, kRunning = 1, kCancelling = 2 };

  // All must outlive the test.
  StressTest(const ToolSettings& settings, CameraList& cameras, Operations& operations, StationLog& log)
      : settings_(settings), cameras_(cameras), operations_(operations), log_(log) {}

  // The Stress Test button: idle, it starts the log file and the test (true: run Run on the
  // stress thread now); running, it asks the test to stop after the current cycle.
  bool Press();
  // The stress thread. `enabled` is the Stress Test check box, `count` the cycle box as a signed
  // number (compared as unsigned, so -1 runs until cancelled or a cycle fails). Returns the
  // result code: 0, the failing cycle's code, 31 without a camera, or 0x5566 when it cannot start.
  int Run(bool enabled, int count);

  State CurrentState() const { return state_; }
  const char* ButtonCaption() const;
  std::string CycleText() const;  // the counter beside the box: "<cycle> /"

 private:
  int Cycles(bool enabled, int count);

  const ToolSettings& settings_;
  CameraList& cameras_;
  Operations& operations_;
  StationLog& log_;
  std::atomic<State> state_{kIdle};
  std::atomic<int> shownCycle_{0};
};

}  // namespace zarvex::app
