// A camera opened through the library on a one-camera bench, with the program directory's
// settings file, the log lines and the camera's requests at hand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera/device/camera_finder.h"
#include "camera/device/camera_kdata.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"
#include "platform/os/paths.h"
#include "support/bench_fixture.h"
#include "support/core_bench_fixture.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"
#include "zarvex/camera.h"

namespace zarvex::test {

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

class CameraBenchTest : public BenchTest {
 protected:
  void SetUp() override { platform::SetProgramDirectory(program_.path().string()); }
  void TearDown() override {
    cam_.reset();
    ClearCameraFinderList();
    CloseBench();
    platform::SetKeyStateProvider(nullptr);
    platform::SetProgramDirectory("");
  }
  // Opens the bench's one camera through the library.
  void Open(const std::string& camera) {
    OpenBench(OneCameraBench(camera));
    OpenListed();
  }
  // Opens the installed bench's first camera, with a fresh log and request log.
  void OpenListed() {
    ClearCameraFinderList();
    cam_ = std::make_unique<zarvex::camera>();
    ASSERT_EQ(cam_->VantrelCam_Init_IC('e', 0), 0);
    log_.Restart();
    LogRequests();
    ClearRequests();
  }
  DeviceLocation Location() {
    DeviceLocation l;
    EXPECT_EQ(cam_->Get_information_OS(&l), 0);
    return l;
  }
  // The register writes the camera saw (address latch, then value).
  Writes RegisterWrites() { return test::RegisterWrites(TakeRequests()); }
  sim::RunState Running() {
    return WithCamera([](sim::SimCamera& c) { return c.Running().state; });
  }
  uint64_t Slept() { return static_cast<platform::VirtualClock&>(platform::GetClock()).SleptMilliseconds(); }
  void Settings(const std::string& text) { program_.Write("setting.ini", text); }

  testing::ScratchDir program_;
  std::unique_ptr<zarvex::camera> cam_;
  LogCapture log_;
};

}  // namespace zarvex::test
