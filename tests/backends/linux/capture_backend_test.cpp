// The capture service over the kernel stand-in: what is listed, how node requests reach the
// camera, and what each errno answer of the kernel becomes for the library and the user.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "backends/linux/backends.h"
#include "platform/os/status_detail.h"
#include "platform/os/system_message.h"
#include "platform/services.h"
#include "backends/linux/backend_rig.h"

namespace zarvex::test {
namespace {

const platform::Guid kFirstXu = platform::Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");

// Two cameras (one behind a hub) and a capture device that is no USB function.
const char* kBench = R"({
  "otherCaptureDevices": [{"devicePath": "\\\\?\\root#image#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                           "friendlyName": "Screen Grabber"}],
  "hostControllers": [{"ports": 4, "attached": [
    {"port": 1, "camera": {"id": "a", "chip": "5306", "product": "Alpha", "flash": {"part": 30}}},
    {"port": 3, "hub": {"ports": 4, "attached": [
      {"port": 2, "camera": {"id": "b", "chip": "5306", "vid": "0x0C45", "pid": "0x6366", "product": "Beta", "interface": 2, "flash": {"part": 30}}}]}}]}]})";

class LinuxCapture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig_.Open(Backend::kLinux, kBench)); }

  std::vector<std::shared_ptr<platform::VideoInputMoniker>> Inputs() {
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    platform::GetServices().capture->EnumerateVideoInputs(&inputs);
    return inputs;
  }
  static std::string Property(platform::VideoInputMoniker& m, const char* name) {
    std::string v;
    EXPECT_EQ(m.ReadProperty(name, &v), 0);
    return v;
  }
  // Camera "a"'s control, bound.
  std::shared_ptr<platform::KsControl> Control(size_t index = 1) {
    std::shared_ptr<platform::CaptureFilter> filter;
    std::shared_ptr<platform::KsControl> control;
    EXPECT_EQ(Inputs().at(index)->BindFilter(&filter), 0);
    if (filter) {
      EXPECT_EQ(filter->QueryKsControl(&control), 0);
    }
    return control;
  }
  static hr::Status Ask(platform::KsControl& control, uint32_t selector, uint32_t flags, std::vector<uint8_t>* data,
                        uint32_t* returned, const platform::Guid& set = kFirstXu, uint32_t node = 0) {
    const auto request = platform::KsNodeRequest{.set = set, .id = selector, .flags = flags, .node = node}.Pack();
    uint32_t ignored = 0;
    return control.KsProperty(request.data(), platform::kKsNodeRequestSize, data ? data->data() : nullptr,
                              data ? static_cast<uint32_t>(data->size()) : 0, returned ? returned : &ignored);
  }

  BackendRig rig_;
};

TEST_F(LinuxCapture, EachFunctionIsListedOnceAndMetadataNodesNever) {
  const auto inputs = Inputs();
  ASSERT_EQ(inputs.size(), 3u);  // the other device's node, then "a" and "b" in node order
  EXPECT_EQ(Property(*inputs[0], "FriendlyName"), "Screen Grabber");
  EXPECT_EQ(Property(*inputs[0], "DevicePath").rfind("\\\\?\\usb", 0), std::string::npos);
  EXPECT_EQ(Property(*inputs[1], "FriendlyName"), "Alpha");
  EXPECT_EQ(Property(*inputs[2], "FriendlyName"), "Beta");
  EXPECT_EQ(Property(*inputs[2], "DevicePath").find("\\\\?\\usb#vid_0c45&pid_6366&mi_02#"), 0u)
      << Property(*inputs[2], "DevicePath");
  EXPECT_NE(Property(*inputs[1], "DevicePath"), Property(*inputs[2], "DevicePath"));

  // Without the udev rule no node can be asked what it is: each function is still listed once,
  // by its first node, so that opening it says why it cannot be used.
  rig_.Kernel()->FailOpens(EACCES);
  EXPECT_EQ(Inputs().size(), 3u);
}

TEST_F(LinuxCapture, NodeRequestsTravelAsExtensionUnitQueries) {
  auto control = Control();
  uint32_t length = 0;
  EXPECT_EQ(Ask(*control, 2, platform::kKsPropertyGetTopology, nullptr, &length), hr::kMoreData);
  EXPECT_EQ(length, 2u);
  std::vector<uint8_t> address = {0xFF, 0x20}, value(1);
  ASSERT_EQ(Ask(*control, 2, platform::kKsPropertySetTopology, &address, nullptr), 0);
  uint32_t returned = 0;
  ASSERT_EQ(Ask(*control, 3, platform::kKsPropertyGetTopology, &value, &returned), 0);
  EXPECT_EQ(returned, 1u);
  EXPECT_EQ(value[0], rig_.Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Register(0x20FF); }));

  // A wrong length reaches the camera and is refused as a stall.
  std::vector<uint8_t> wide(4);
  EXPECT_EQ(Ask(*control, 3, platform::kKsPropertyGetTopology, &wide, nullptr), hr::kIoDevice);
}

TEST_F(LinuxCapture, RequestsForAnotherUnitOrAnUnannouncedControlNeverReachTheCamera) {
  auto control = Control();
  const uint64_t before = rig_.Bench().WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  const platform::Guid other = platform::Guid::FromString("{7D5A1D99-5B32-428B-8CAD-671B8A65F37A}");
  EXPECT_EQ(Ask(*control, 2, platform::kKsPropertyGetTopology, nullptr, nullptr, other), hr::Value(0x80070492));
  EXPECT_EQ(Ask(*control, 2, platform::kKsPropertyGetTopology, nullptr, nullptr, kFirstXu, 1), hr::kNotFound);
  EXPECT_EQ(Ask(*control, 25, platform::kKsPropertyGetTopology, nullptr, nullptr), hr::kNotFound);  // bmControls: 1..24
  EXPECT_EQ(rig_.Bench().WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); }), before);
}

// What the user sees for each errno the kernel can answer: the status, its text, and for the
// failures a person must act on, the reason beside it.
TEST_F(LinuxCapture, ErrnoAnswersBecomeStatusesWithTheirReasons) {
  struct Row {
    int err;
    bool atOpen;
    hr::Status status;
    const char* text;
    const char* reason;  // part of the noted reason; null: none is noted
  };
  const Row rows[] = {
      {ENODEV, false, hr::kDeviceGone, "A device attached to the system is not functioning.", nullptr},
      {ENXIO, true, hr::kDeviceGone, "A device attached to the system is not functioning.", nullptr},
      {ENOENT, true, hr::kDeviceGone, "A device attached to the system is not functioning.", nullptr},
      // uvcvideo's answer for a unit or control the camera does not have: no camera left.
      {ENOENT, false, hr::kNotFound, "Element not found.", nullptr},
      {EBUSY, false, hr::kNotReady, "The device is not ready.", nullptr},
      {EACCES, true, hr::kAccessDenied, "Access is denied.", "udev rule 70-zarvex.rules"},
      {EPERM, false, hr::kAccessDenied, "Access is denied.", "udev rule 70-zarvex.rules"},
      {EINVAL, false, hr::kFail, "Unspecified error", "Invalid argument"},
      {EIO, false, hr::kFail, "Unspecified error", "Input/output error"},
      {EPIPE, false, hr::kIoDevice, "The request could not be performed because of an I/O device error.", "Broken pipe"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(std::strerror(r.err)) + (r.atOpen ? " at open" : " on a query"));
    platform::ClearStatusDetail();
    hr::Status s;
    std::string node;
    if (r.atOpen) {
      rig_.Kernel()->FailOpens(r.err);
      std::shared_ptr<platform::CaptureFilter> filter;
      s = Inputs().at(1)->BindFilter(&filter);
      rig_.Kernel()->FailOpens(0);
    } else {
      auto control = Control();
      rig_.Kernel()->FailQueries(r.err);
      s = Ask(*control, 2, platform::kKsPropertyGetTopology, nullptr, nullptr);
    }
    EXPECT_EQ(s, r.status);
    EXPECT_EQ(platform::SystemMessageText(static_cast<uint32_t>(s)), r.text);
    const std::string reason = platform::StatusDetail(s);
    if (r.reason) {
      EXPECT_NE(reason.find(r.reason), std::string::npos) << reason;
      EXPECT_NE(reason.find(rig_.Kernel()->CaptureNode(0)), std::string::npos) << reason;
    } else {
      EXPECT_EQ(reason, "");
    }
  }
}

TEST_F(LinuxCapture, AHandleFromBeforeTheCameraLeftStaysDead) {
  auto control = Control();
  rig_.Bench().Disconnect(0);
  rig_.Bench().Reconnect(0);
  EXPECT_EQ(Ask(*control, 2, platform::kKsPropertyGetTopology, nullptr, nullptr), hr::kDeviceGone);
  EXPECT_EQ(Ask(*Control(), 2, platform::kKsPropertyGetTopology, nullptr, nullptr), hr::kMoreData);
}

TEST_F(LinuxCapture, NodesAreClosedWithTheirLastUser) {
  {
    auto control = Control();
    EXPECT_EQ(rig_.Kernel()->OpenDescriptors(), 1u);
  }
  EXPECT_EQ(rig_.Kernel()->OpenDescriptors(), 0u);
}

}  // namespace
}  // namespace zarvex::test
