// The Linux backend on this machine's own cameras; skipped where there is none.
#include <gtest/gtest.h>

#include "backends/linux/install.h"
#include "backends/linux/video_functions.h"
#include "camera/device/device_location.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

using platform::linux_backend::SystemKernel;

TEST(RealSystem, EveryUsbVideoFunctionIsFoundAtItsPlace) {
  std::vector<platform::linux_backend::VideoFunction> functions;
  for (auto& f : platform::linux_backend::ListVideoFunctions(SystemKernel()))
    if (f.usb) functions.push_back(std::move(f));
  if (functions.empty()) GTEST_SKIP() << "no USB video camera on this machine";

  platform::linux_backend::LinuxServices services(&SystemKernel());
  for (const auto& f : functions) {
    SCOPED_TRACE(f.node.devNode);
    DeviceLocation where;
    ASSERT_EQ(Get_information_OS_By_DevicePath(&where, f.devicePath.c_str()), 0);
    EXPECT_EQ(where.VID, f.device.vid);
    EXPECT_EQ(where.PID, f.device.pid);
    EXPECT_EQ(where.port, f.port);
    EXPECT_EQ(where.MI, f.mi);
    EXPECT_NE(where.hubId[0], '\0');
  }
  int count = -1;
  m_cam_finder::Howmany_Vantrel_Camera(&count);  // cameras of other makers are not counted
  EXPECT_GE(count, 0);
  EXPECT_LE(count, static_cast<int>(functions.size()));
}

// The udev monitor's thread ends with it (a monitor that cannot stop hangs every program at exit).
TEST(RealSystem, UdevMonitorStopsWhenDropped) {
  auto monitor = SystemKernel().MonitorVideoDevices([](const platform::linux_backend::Uevent&) {});
  if (!monitor) GTEST_SKIP() << "udev cannot be reached here";
  monitor.reset();
}

}  // namespace
}  // namespace zarvex
