// Opening cameras end to end on the bench: counting, the opens by code and index, by hub and
// port and by location, the handle's checks and the dispatch rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/base/trace_log.h"
#include "camera/flash/family_traits.h"
#include "zarvex/image.h"
#include "camera/device/camera_finder.h"
#include "camera/device/camera_kdata.h"
#include "platform/capture.h"
#include "platform/services.h"
#include "support/bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex {
namespace {

// A non-USB capture device first, a 5303 on a root-hub port, and a 5306 behind two hubs.
const char* kTwoFamilies = R"({
  "otherCaptureDevices": [{"devicePath": "\\\\?\\root#image#0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                           "friendlyName": "Screen grabber"}],
  "hostControllers": [{"ports": 4, "attached": [
    {"port": 1, "camera": {"id": "front", "chip": "5303", "vid": "0x0C45", "pid": "0x6366", "flash": {"part": "W25X10CL"}}},
    {"port": 3, "hub": {"ports": 4, "attached": [
      {"port": 2, "hub": {"ports": 7, "attached": [
        {"port": 5, "camera": {"id": "rear", "chip": "5306", "vid": "0x0C45", "pid": "0x6368", "flash": {"part": "W25X05CL"}}}
      ]}}]}}
  ]}]})";

// The library's open on a bench, with every log line of it.
class CameraOpenTest : public test::BenchTest {
 protected:
  // Each bench starts with an empty camera list, so the next count or open enumerates it again,
  // and with a fresh log capture.
  void Open(const std::string& json) {
    OpenBench(json);
    ClearCameraFinderList();
    log_.Restart();
  }
  void TearDown() override {
    ClearCameraFinderList();
    CloseBench();
  }
  bool Logged(const std::string& text) const { return log_.Logged(text); }

  // Returns whatever code Get_ASICType leaves and ignores its status; a handle with no chip gives
  // 'd'.
  static uint8_t ChipOf(camera& cam) {
    char code = 0;
    cam.Get_ASICType(&code);
    return static_cast<uint8_t>(code);
  }

  test::LogCapture log_;
};

TEST_F(CameraOpenTest, CountsOnlyOurUsbCamerasWithTheirChipCodes) {
  Open(kTwoFamilies);
  int count = -1;
  // The screen grabber is not counted, so only the two USB cameras are listed.
  ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  ASSERT_EQ(count, 2);
  const auto& list = CameraFinderList();
  // In list order, the 5303 on the root port is 'j' and the 5306 behind two hubs is 'm'.
  EXPECT_EQ(list[0].chipCode, 'j');
  EXPECT_EQ(list[1].chipCode, 'm');
  EXPECT_EQ(list[0].mark, CameraEntry::kListedMark);
  // The port is the one on the camera's own hub, 5, not a port on the root hub.
  EXPECT_EQ(list[1].location.port, 5);
  EXPECT_EQ(list[0].location.VID, 0x0C45);
}

// Destroying a state record destroys the trace log; these give it the application's callback
// back, so the log pane keeps its lines.
TEST_F(CameraOpenTest, NewHandlesOpensByPlaceAndTheCountHandTheCallbackBack) {
  Open(kTwoFamilies);
  struct Case {
    const char* logged;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"[ERR] Parameter is NULL\r\n", [] { camera cam; cam.Get_ASICType(nullptr); }},
      {"[ERR] Device not found.\r\n", [] { camera cam; CDebugMessage::Destroy(); cam.VantrelCam_Init_Hub_Port("USB", 4); }},
      {"[INF] Read DevicePath : ", [] { camera cam; CDebugMessage::Destroy(); cam.VantrelCam_Init_Location("nowhere"); }},
      {"[DBG] find 2\n", [] { int count = 0; m_cam_finder::Howmany_Vantrel_Camera(&count); }},
  };
  for (const Case& c : cases) {
    // Destroy and hand over give the capture its callback, then the temporary camera's destruction
    // removes it again. Each call under test must restore the callback for its line to be
    // captured.
    CDebugMessage::Destroy();
    trace::HandOverStoredSettings();
    camera{};  // ends with no callback on the trace log, as any closed camera does
    log_.Clear();
    c.run();
    EXPECT_TRUE(Logged(c.logged)) << c.logged;
  }
}

TEST_F(CameraOpenTest, OpensByCodeAndIndexAmongTheListedCameras) {
  Open(kTwoFamilies);
  struct Case {
    char code;
    int index;
    Status result;
    uint8_t chip;
  };
  // 'e' opens any listed camera by index; a real code counts only its own chips, so 'j' index 1
  // finds nothing; 'q' and 'd' are refused as codes.
  for (Case c : {Case{'e', 0, 0, 'j'}, Case{'e', 1, 0, 'm'}, Case{'m', 0, 0, 'm'}, Case{'j', 0, 0, 'j'},
                 Case{'j', 1, status::kNothingToDo, 'd'}, Case{'q', 0, status::kBadChipCode, 'd'},
                 Case{'d', 0, status::kBadChipCode, 'd'}}) {
    {
      camera cam;
      Status s = cam.VantrelCam_Init_IC(c.code, c.index);
      EXPECT_EQ(s, c.result) << c.code << c.index;
      if (s == 0) {
        EXPECT_EQ(ChipOf(cam), c.chip) << c.code << c.index;
      }
      // A refused code is rejected before counting, so only then does the list stay empty.
      EXPECT_EQ(CameraFinderList().empty(), s == status::kBadChipCode);
    }
    // Destroying a camera empties the list: the next open counts again.
    EXPECT_TRUE(CameraFinderList().empty());
  }
}

TEST_F(CameraOpenTest, AFreshHandleHasNoChipAndAClosedOneRefusesWork) {
  Open(kTwoFamilies);
  camera cam;
  char code = 0;
  // A fresh handle reports this failure and leaves code 'd'.
  EXPECT_EQ(cam.Get_ASICType(&code), static_cast<Status>(0x80004005));
  EXPECT_EQ(code, 'd');
  uint8_t value = 0;
  EXPECT_EQ(cam.GetRegister(0x20FF, &value), status::kPointer);  // no device bound yet

  ASSERT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  EXPECT_EQ(cam.Close(), 0);
  EXPECT_EQ(cam.hand, nullptr);
  trace::HandOverStoredSettings();  // closing re-created the trace log without the callback
  // After Close there is no handle, so register work fails with kPointer and logs the hand text.
  EXPECT_EQ(cam.SetRegister(0x2000, 1), status::kPointer);
  EXPECT_TRUE(Logged("hand is NULL\r\n"));
  // Image operations need a handle too, after their own argument checks.
  const uint8_t image[16] = {};
  char text[64];
  ImageIdentity identity;
  // A null identity is checked first and gives kInvalidArg; only with all arguments valid does the
  // missing handle give kPointer.
  EXPECT_EQ(cam.Get_information_BIN(nullptr, image, sizeof image), status::kInvalidArg);
  EXPECT_EQ(cam.Get_information_BIN(&identity, image, sizeof image), status::kPointer);
  EXPECT_EQ(cam.GetFWManufacturerString(image, sizeof image, text, sizeof text), status::kPointer);
  EXPECT_EQ(cam.GetFWProductString(image, sizeof image, text, sizeof text), status::kPointer);
  EXPECT_EQ(cam.GetFWSerialNumberString(image, sizeof image, text, sizeof text), status::kPointer);
  // A closed camera opens again.
  EXPECT_EQ(cam.VantrelCam_Init_IC('m', 0), 0);
  EXPECT_EQ(ChipOf(cam), 'm');
}

TEST_F(CameraOpenTest, RegisterFacadesReachTheOpenedChip) {
  Open(kTwoFamilies);
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_IC('m', 0), 0);
  uint8_t ic = 0;
  ASSERT_EQ(cam.GetRegister(0x20FF, &ic), 0);
  EXPECT_EQ(ic & 0xF0, 0xD0);  // the 5306 identifier range
  // Write then read back through the bench to show the same chip answers.
  ASSERT_EQ(cam.SetRegister(0x1234, 0x5A), 0);
  uint8_t back = 0;
  ASSERT_EQ(cam.GetRegister(0x1234, &back), 0);
  EXPECT_EQ(back, 0x5A);
  ASSERT_EQ(cam.SetSensorRegister(0x3008, 0xBEEF), 0);
  uint16_t sensor = 0;
  ASSERT_EQ(cam.GetSensorRegister(0x3008, &sensor), 0);
  EXPECT_EQ(sensor, 0xBEEF);
}

TEST_F(CameraOpenTest, ReopensByHubAndPortAfterTheDevicePathChanged) {
  Open(kTwoFamilies);
  DeviceLocation where;
  {
    camera cam;
    ASSERT_EQ(cam.VantrelCam_Init_IC('m', 0), 0);
    // Records the hub id and port for the reopen after the bench changes.
    ASSERT_EQ(cam.Get_information_OS(&where), 0);
    EXPECT_EQ(where.port, 5);
  }
  // The same tree after a restart that gave the camera another instance and device path.
  std::string moved = kTwoFamilies;
  // The search text is 12 characters long, so the id is replaced with itself plus a new identity
  // with another device path and instance.
  moved.replace(moved.find(R"("id": "rear")"), 12,
                R"("id": "rear", "identity": {"devicePath": "\\\\?\\usb#vid_0c45&pid_6368&mi_00#7&99&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global", "instanceId": "USB\\VID_0C45&PID_6368&MI_00\\7&99&0&0000"})");
  Open(moved);
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_Hub_Port(where.hubId, where.port), 0) << where.hubId;
  EXPECT_EQ(ChipOf(cam), 'm');
  // The open took the device path from the new bench, shown by its 7&99&0 instance.
  EXPECT_NE(std::string(cam.hand->Device().devicePath).find("7&99&0"), std::string::npos);

  camera other;
  // Port 4 on the same hub holds nothing: the open fails, logs Device not found, and leaves no
  // handle.
  EXPECT_NE(other.VantrelCam_Init_Hub_Port(where.hubId, 4), 0);
  EXPECT_TRUE(Logged("Device not found.\r\n"));
  EXPECT_EQ(other.hand, nullptr);
  // A null hub id and port 0 are refused with kInvalidArg.
  EXPECT_EQ(other.VantrelCam_Init_Hub_Port(nullptr, 5), status::kInvalidArg);
  EXPECT_EQ(other.VantrelCam_Init_Hub_Port(where.hubId, 0), status::kInvalidArg);
}

TEST_F(CameraOpenTest, OpensByLocationTextIgnoringCase) {
  Open(kTwoFamilies);
  DeviceLocation where;
  {
    camera cam;
    ASSERT_EQ(cam.VantrelCam_Init_IC('j', 0), 0);
    ASSERT_EQ(cam.Get_information_OS(&where), 0);
    ASSERT_NE(where.location[0], '\0');
  }
  // The wanted text carries an extra prefix and is upper-cased, and the open still finds the 5303,
  // so neither the prefix nor case stops the match.
  std::string wanted = "station 4: ";
  for (const char* p = where.location; *p; ++p) wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_Location(wanted.c_str()), 0);
  EXPECT_EQ(ChipOf(cam), 'j');

  camera none;
  // A location matching no device gives kNoDeviceAtLocation.
  EXPECT_EQ(none.VantrelCam_Init_Location("Port_#0099.Hub_#0099"), status::kNoDeviceAtLocation);
}

TEST_F(CameraOpenTest, OpensByPlaceDropTheHandleWhenNoVideoInputIsListed) {
  // A controller with no devices, so there are no video inputs.
  Open(R"({"hostControllers": [{"ports": 2}]})");
  using OpenByPlace = std::function<Status(camera&)>;
  for (const OpenByPlace& open :
       {OpenByPlace([](camera& c) { return c.VantrelCam_Init_Hub_Port("USB\\ROOT_HUB30", 1); }),
        OpenByPlace([](camera& c) { return c.VantrelCam_Init_Location("Port_#0001.Hub_#0001"); })}) {
    camera cam;
    // Both opens by place fail the same way and leave no handle behind.
    EXPECT_EQ(open(cam), status::kNoVideoInputs);
    EXPECT_EQ(cam.hand, nullptr);
  }
}

// A video input that leaves between the listing and its binding.
class VanishingInput final : public platform::VideoInputMoniker {
 public:
  // Returns a USB device path for any property name asked, so the input passes the path check and
  // fails only when it is bound.
  Status ReadProperty(const std::string&, std::string* value) override {
    *value = "\\\\?\\usb#vid_0c45&pid_6368&mi_00#6&1&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
    return status::kOk;
  }
  // Binding fails as if the device had been unplugged after the listing.
  Status BindFilter(std::shared_ptr<platform::CaptureFilter>*) override { return status::kDeviceGone; }
};

class OneVanishingInput final : public platform::CaptureSystem {
 public:
  Status EnumerateVideoInputs(std::vector<std::shared_ptr<platform::VideoInputMoniker>>* out) override {
    *out = {std::make_shared<VanishingInput>()};
    return status::kOk;
  }
};

TEST_F(CameraOpenTest, AFailedReopenLeavesNoDeviceBound) {
  Open(kTwoFamilies);
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_IC('m', 0), 0);
  // Cleared so the reopen enumerates through the replaced capture service.
  ClearCameraFinderList();
  const platform::Services saved = platform::GetServices();
  OneVanishingInput vanishing;
  platform::Services services = saved;
  services.capture = &vanishing;
  platform::InstallServices(services);
  log_.Clear();
  Status reopened = cam.VantrelCam_Init_IC('e', 0);
  uint8_t value = 0;
  Status read = cam.GetRegister(0x20FF, &value);
  // Restored before any check, so a failed expectation cannot leave the test's service installed.
  platform::InstallServices(saved);

  EXPECT_EQ(reopened, status::kDeviceGone);
  // The failed binding is logged, and the walk moves on to the next input.
  EXPECT_TRUE(Logged("  Binding IBaseFilter fail, next\r\n"));
  EXPECT_TRUE(Logged("  Next\r\n"));
  EXPECT_NE(read, 0);  // the 5306 of the earlier open is no longer reached
}

TEST_F(CameraOpenTest, WithNoListedCameraTheFirstSuitableDeviceIsTried) {
  // Only a non-USB grabber exists, so no camera is listed and the open by 'e' tries the first
  // device.
  Open(R"({"otherCaptureDevices": [{"devicePath": "\\\\?\\root#image#0000#x", "friendlyName": "grabber"}],
           "hostControllers": [{"ports": 2}]})");
  camera cam;
  EXPECT_NE(cam.VantrelCam_Init_IC('e', 0), 0);
  // The fallback walk starts, then drops the grabber as not USB.
  EXPECT_TRUE(Logged("Initial first one\n"));
  EXPECT_TRUE(Logged("  it might be virtual camera, find the next one\n"));
}

TEST_F(CameraOpenTest, OnlyDevicesWithUsbAtCharacters4To6AreListedOrOpened) {
  // The first path is too short to hold USB, the second has hid where usb would be, and the third
  // has USB in upper case.
  Open(R"({"hostControllers": [{"ports": 3, "attached": [
    {"port": 1, "camera": {"id": "short", "chip": "5303", "identity": {"devicePath": "\\\\?\\us"},
                           "flash": {"part": "W25X10CL"}}},
    {"port": 2, "camera": {"id": "hid", "chip": "5303", "flash": {"part": "W25X10CL"},
                           "identity": {"devicePath": "\\\\?\\hid#vid_0c45&pid_6366&mi_00#7&1&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global"}}},
    {"port": 3, "camera": {"id": "upper", "chip": "5306", "flash": {"part": "W25X05CL"},
                           "identity": {"devicePath": "\\\\?\\USB#VID_0C45&PID_6368&MI_00#7&2&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\GLOBAL"}}}
  ]}]})");
  int count = 0;
  m_cam_finder::Howmany_Vantrel_Camera(&count);
  // Only the upper-case path is counted, so the USB check ignores case.
  EXPECT_EQ(count, 1);
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  EXPECT_EQ(ChipOf(cam), 'm');
  // The short and hid devices are each logged once as a possible virtual camera and skipped.
  EXPECT_EQ(log_.Count("[DBG]   it might be virtual camera, find the next one\n"), 2u);
}

// The device checks decide what is ours: control 2 reports length 2 and control 3 length 1.
TEST_F(CameraOpenTest, ADeviceThatFailsItsControlChecksIsSkipped) {
  struct Case {
    const char* controls;
    const char* logged;
  };
  // Control 2 must report length 2, so 1 or 4 fails with " != 2"; control 3 must report 1, so 2
  // fails with " != 1".
  for (Case c : {Case{R"({"2": 1})", " != 2\n"}, Case{R"({"2": 4})", " != 2\n"}, Case{R"({"3": 2})", " != 1\n"}}) {
    Open(std::string(R"({"hostControllers": [{"ports": 2, "attached": [
      {"port": 1, "camera": {"id": "odd", "chip": "5303", "controls": )") + c.controls +
         R"(, "flash": {"part": "W25X10CL"}}},
      {"port": 2, "camera": {"id": "good", "chip": "5304", "flash": {"part": "W25X10CL"}}}]}]})");
    int count = 0;
    m_cam_finder::Howmany_Vantrel_Camera(&count);
    EXPECT_EQ(count, 1) << c.controls;
    EXPECT_TRUE(Logged(c.logged)) << c.controls;
    // Cleared so the open counts again and skips the odd camera.
    ClearCameraFinderList();
    camera cam;
    ASSERT_EQ(cam.VantrelCam_Init_IC('e', 0), 0) << c.controls;
    // Only the good 5304 remains, opened as 'k'.
    EXPECT_EQ(ChipOf(cam), 'k') << c.controls;
  }
}

// The bulk controls of one of ours: 10 and 15 both of 1024 bytes, or 15 of 4096, or else 23
// of 4096.
TEST_F(CameraOpenTest, TheDeviceCheckTakesAnyOfTheThreeTransferLayouts) {
  struct Case {
    const char* controls;
    bool ours;
  };
  // 15 of 512 matches neither the 1024 pair nor 4096, but 23 of 4096 still admits the device; 15
  // of 1024 alone or an uneven 10/15 pair without 23 fails.
  for (Case c : {Case{R"({"10": 1024, "15": 1024})", true}, Case{R"({"15": 4096})", true},
                 Case{R"({"15": 1024, "23": 4096})", true}, Case{R"({"10": 1024, "15": 512, "23": 4096})", true},
                 Case{R"({"15": 1024})", false}, Case{R"({"10": 1024, "15": 512})", false}}) {
    Open(std::string(R"({"hostControllers": [{"ports": 1, "attached": [
      {"port": 1, "camera": {"id": "cam", "chip": "5306", "controls": )") + c.controls +
         R"(, "flash": {"part": "W25X05CL"}}}]}]})");
    int count = 0;
    m_cam_finder::Howmany_Vantrel_Camera(&count);
    EXPECT_EQ(count, c.ours ? 1 : 0) << c.controls;
  }
}

// The count lists a device whose identifier cannot be read, recognised as identifier 0.
TEST_F(CameraOpenTest, TheCountListsADeviceWhoseIdentifierReadFails) {
  // The first Get of selector 3 fails, so the identifier read fails during the count.
  Open(R"({"hostControllers": [{"ports": 1, "attached": [
    {"port": 1, "camera": {"id": "cam", "chip": "5306", "flash": {"part": "W25X05CL"},
     "faults": [{"selector": 3, "direction": "get", "nth": 1, "status": "fail"}]}}]}]})");
  int count = 0;
  ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  ASSERT_EQ(count, 1);
  // The failed read is recognized as identifier 0, which gives 'n', as identifier 0x00 does in
  // recognition.
  EXPECT_EQ(CameraFinderList()[0].chipCode, 'n');
}

// With the vendor driver's own property interface the device is marked as that driver's.
TEST_F(CameraOpenTest, TheVendorDriversPropertyMarksTheDeviceAsItsOwn) {
  Open(R"({"hostControllers": [{"ports": 1, "attached": [
    {"port": 1, "camera": {"id": "cam", "chip": "5306", "customProperty": true, "flash": {"part": "W25X05CL"}}}]}]})");
  int count = 0;
  ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  log_.Clear();
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  // The driver's own property is taken, so neither the UVC line nor the property failure warning
  // appears.
  EXPECT_TRUE(Logged("[INF] pExt->dt = VantrelAV"));
  EXPECT_FALSE(Logged("Device is belong to UVC"));
  EXPECT_FALSE(Logged("QueryInterface ICustomCameraProp fail"));
}

// A listed camera whose first open fails (here its control 2 fails once, as a camera still
// settling may) is opened on the second try; when both fail the log says so.
TEST_F(CameraOpenTest, AListedCameraIsOpenedOnceMoreAfterAFailedOpen) {
  struct Case {
    int failures;
    bool opened;
  };
  // The fault hits control 2's length query from the second one on, 1 or 2 times; the count's
  // check is the first query, so only the open's checks fail.
  for (Case c : {Case{1, true}, Case{2, false}}) {
    // The count's check is the first length query of control 2; the opens' come after it.
    Open(R"({"hostControllers": [{"ports": 2, "attached": [
      {"port": 1, "camera": {"id": "slow", "chip": "5306", "flash": {"part": "W25X05CL"},
       "faults": [{"selector": 2, "direction": "length", "nth": 2, "times": )" +
         std::to_string(c.failures) + R"(, "status": "fail"}]}}]}]})");
    int count = 0;
    ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
    ASSERT_EQ(count, 1);
    log_.Clear();
    camera cam;
    const Status s = cam.VantrelCam_Init_IC('e', 0);
    EXPECT_EQ(s == status::kOk, c.opened) << c.failures;
    EXPECT_EQ(ChipOf(cam), c.opened ? 'm' : 'd') << c.failures;
    // Each failed open logs one verification failure, so the count of these lines equals the
    // number of faults.
    EXPECT_EQ(log_.Count("[ERR]   Verification device fail\r\n"), static_cast<size_t>(c.failures));
    // When both opens fail, a single InitNormal FAIL line closes the open and the chip stays 'd'.
    EXPECT_EQ(log_.Count("[DBG] InitNormal FAIL.\r\n"), c.opened ? 0u : 1u);
    EXPECT_EQ(log_.Count("[INF]   Done, initial functions\r\n"), c.opened ? 1u : 0u);
  }
}

// A listed camera that came back under another device path is the one on its hub, port and
// interface; a camera at another place is never opened in its stead.
TEST_F(CameraOpenTest, AListedCameraUnderANewPathIsFoundByItsHubPortAndInterface) {
  struct Case {
    const char* change;
    std::function<void(CameraEntry&)> edit;  // on top of the stale path
    bool opened;
  };
  const Case cases[] = {
      {"path only", [](CameraEntry&) {}, true},
      {"port", [](CameraEntry& e) { e.location.port = 3; }, false},
      {"interface", [](CameraEntry& e) { e.location.MI = 1; }, false},
      {"hub", [](CameraEntry& e) { e.location.hubId[0] = 'X'; }, false},
  };
  for (const Case& c : cases) {
    // Two cameras of one chip on one hub: only the place tells them apart.
    Open(R"({"hostControllers": [{"ports": 3, "attached": [
      {"port": 1, "camera": {"id": "left", "chip": "5306", "flash": {"part": "W25X05CL"}}},
      {"port": 2, "camera": {"id": "right", "chip": "5306", "flash": {"part": "W25X05CL"}}}]}]})");
    int count = 0;
    ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
    ASSERT_EQ(count, 2);
    // Index 1 is the camera on port 2; its stale path no longer matches any device.
    CameraEntry& listed = CameraFinderList()[1];
    ASSERT_EQ(listed.location.port, 2);
    std::snprintf(listed.devicePath, sizeof listed.devicePath, "%s", "\\\\?\\usb#vid_0c45&pid_6368&mi_00#7&77&0#stale");
    // Applies the case's change on top of the stale path: port, interface or hub id, or nothing.
    c.edit(listed);
    log_.Clear();
    camera cam;
    // Opens the listed camera by index, so the open must look it up by its place.
    const Status s = cam.VantrelCam_Init_IC('e', 1);
    EXPECT_TRUE(Logged("  Finding  port ")) << c.change;
    // The camera on port 1 is compared and rejected, not opened in its stead.
    EXPECT_TRUE(Logged("Not match port 1 @ ")) << c.change;
    if (c.opened) {
      ASSERT_EQ(s, 0) << c.change;
      DeviceLocation where;
      ASSERT_EQ(cam.Get_information_OS(&where), 0);
      EXPECT_EQ(where.port, 2);
    } else {
      // With the place changed, no device matches: kNoVideoInputs and chip 'd'.
      EXPECT_EQ(s, status::kNoVideoInputs) << c.change;
      EXPECT_EQ(ChipOf(cam), 'd') << c.change;
      EXPECT_TRUE(Logged("InitNormal FAIL.")) << c.change;
    }
  }
}

TEST_F(CameraOpenTest, WithOnlyAFailingDeviceTheOpenWalksToItAndFails) {
  // The only camera has control 15 of 512 and no other bulk layout, so it is not ours.
  Open(R"({"hostControllers": [{"ports": 2, "attached": [
    {"port": 1, "camera": {"id": "odd", "chip": "5303", "controls": {"15": 512}, "flash": {"part": "W25X10CL"}}}]}]})");
  camera cam;
  EXPECT_NE(cam.VantrelCam_Init_IC('e', 0), 0);
  EXPECT_TRUE(Logged("Initial first one\n"));
  // The open falls back to the first device, and its transfer check fails against 4096.
  EXPECT_TRUE(Logged(" != 4096\n"));
  EXPECT_TRUE(Logged("  Verification device fail\r\n"));
}

TEST_F(CameraOpenTest, TheLowPowerModeOfOneCustomersCamerasIsSwitchedOff) {
  Open(R"({"hostControllers": [{"ports": 2, "attached": [
    {"port": 1, "camera": {"id": "lp", "chip": "5304", "vid": "0x3C71", "pid": "0x0B19", "registers": {"0x2501": 1},
                           "flash": {"part": "W25X10CL"}}}]}]})");
  camera cam;
  ASSERT_EQ(cam.VantrelCam_Init_IC('k', 0), 0);
  uint8_t value = 0xFF;
  ASSERT_EQ(cam.GetRegister(0x2501, &value), 0);
  // The open clears 0x2501.
  EXPECT_EQ(value, 0);
}

// The lines each open and the count log while they bind, check and recognise a device, in
// order: operators and line scripts read them. Lines of other parts (location lookup,
// recognition details) are left out.
TEST_F(CameraOpenTest, EachOpenLogsItsStepsInOrder) {
  const std::string good = R"({"hostControllers": [{"ports": 2, "attached": [
    {"port": 1, "camera": {"id": "c", "chip": "5306", "flash": {"part": "W25X05CL"}}}]}]})";
  std::string odd = good;
  // The search text is 9 characters long; the replacement gives control 3 length 2, which fails
  // the device check.
  odd.replace(odd.find(R"("id": "c")"), 9, R"("id": "c", "controls": {"3": 2})");
  // The open by code counts first (the count's lines come before the open's).
  const auto byCode = [] {
    camera cam;
    cam.VantrelCam_Init_IC('e', 0);
  };
  // Finds the camera's hub id from its enumerated device path, then clears the log so only the
  // open's own lines are compared.
  const auto byPort = [this] {
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    ASSERT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
    std::string path;
    inputs.at(0)->ReadProperty("DevicePath", &path);
    DeviceLocation where;
    Get_information_OS_By_DevicePath(&where, path.c_str());
    log_.Clear();
    camera cam;
    cam.VantrelCam_Init_Hub_Port(where.hubId, 1);
  };
  const auto count = [] {
    int n = 0;
    m_cam_finder::Howmany_Vantrel_Camera(&n);
  };
  struct Case {
    const char* what;
    const std::string& bench;
    std::function<void()> run;
    std::vector<std::string> lines;  // each a prefix of one logged line
  };
  const std::vector<std::string> byCodeStart = {
      "[INF] Create the system device enumerator\r\n",
      "[INF] Obtain a class enumerator for the video compressor category\r\n",
      "[INF] Enumerate the monikers\r\n",
      "[INF] Enum loop : \r\n",
      "[INF]   Binding IBaseFilter\r\n",
      "[INF]   Binding IPropertyBag\r\n",
      "[INF]   Read device path\r\n",
      "[INF]   DevicePath : \\\\?\\usb#",
      "[INF]   It is usb camera\n",
      "[INF]   Read friendly name\n",
      "[INF]   FriendlyName : ",
      "[INF]   Checking CustomProp\r\n",
      "[WRN]   QueryInterface ICustomCameraProp fail, skip \r\n",
      "[INF]   Check for UVC driver\r\n",
      "[INF]   Query IKsControl\r\n",
      "[INF]   Query IKsTopologyInfo\r\n",
      "[INF]   Device verify\r\n",
      "[INF] Device is belong to UVC",
  };
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"by code", good, byCode,
       join(join({"[INF] Device is belong to UVC"}, byCodeStart), {"[DBG] UART node not found\r\n", "[DBG] I2C node not found\r\n", "[INF]   Reading ISP\n",
                          "[INF]   ISP Recognizing\n", "[INF]   Done, initial functions\r\n"})},
      {"by code, failing its checks", odd, byCode,
       join({"[INF] Device is belong to UVC", "[WRN] 0x1 != 1\n", "[INF] Initial first one\n"},
            join(byCodeStart, {"[WRN] 0x1 != 1\n", "[DBG] UART node not found\r\n", "[DBG] I2C node not found\r\n",
                               "[ERR]   Verification device fail\r\n", "[DBG]   Next\r\n"}))},
      {"by port", good, byPort,
       {"[INF] Read DevicePath : \\\\?\\usb#", "[INF] it is usb camera, do nothing", "[INF] Check for UVC driver",
        "[INF] QueryInterface IID_IKsControl ok", "[INF] QueryInterface m_pKsTopologyInfo ok",
        "[DBG] UART node not found\r\n", "[DBG] I2C node not found\r\n", "[INF] Device is belong to UVC"}},
      {"by port, failing its checks", odd, byPort,
       {"[INF] Read DevicePath : \\\\?\\usb#", "[INF] it is usb camera, do nothing", "[INF] Check for UVC driver",
        "[INF] QueryInterface IID_IKsControl ok", "[INF] QueryInterface m_pKsTopologyInfo ok",
        "[DBG] UART node not found\r\n", "[DBG] I2C node not found\r\n", "[INF] Device is belong to UVC",
        "[WRN] 0x1 != 1\n", "[ERR] Certifi device fail\r\n"}},
      {"count", good, count,
       {"[INF] Read DevicePath : \\\\?\\usb#", "[INF] Device is belong to UVC", "[DBG] find 1\n"}},
      {"count, failing its checks", odd, count,
       {"[INF] Read DevicePath : \\\\?\\usb#", "[INF] Device is belong to UVC", "[WRN] 0x1 != 1\n", "[ERR] [0x1] ",
        "[DBG] find 0\n"}},
  };
  for (const Case& c : cases) {
    Open(c.bench);
    c.run();
    std::vector<std::string> seen;
    // Each logged line is matched to the first wanted prefix it starts with and other lines are
    // ignored. seen must equal the wanted list exactly, so both the order and the number of
    // matches count.
    for (const std::string& line : log_.lines())
      for (const std::string& want : c.lines)
        if (line.starts_with(want)) {
          seen.push_back(want);
          break;
        }
    EXPECT_EQ(seen, c.lines) << c.what;
  }
}

TEST(Dispatch, EveryChipCodeHasItsFamily) {
  struct Row {
    uint8_t code;
    Family family;
  };
  // Chip codes with no family of their own, 'd' included, map to Family::F.
  for (Row r : {Row{'i', Family::A}, Row{'j', Family::C}, Row{'l', Family::AF}, Row{'m', Family::B},
                Row{'n', Family::D}, Row{'o', Family::E}, Row{'p', Family::G}, Row{'q', Family::H},
                Row{'e', Family::F}, Row{'f', Family::F}, Row{'g', Family::F}, Row{'h', Family::F},
                Row{'k', Family::F}, Row{'d', Family::F}})
    EXPECT_EQ(FamilyForChip(r.code), r.family) << r.code;
  camera::kData data;
  // A kData hands out the H core for chip 'q'.
  EXPECT_EQ(data.CoreFor('q').Traits().family, Family::H);
  // Every core works on the state record's one device context.
  for (Family f : {Family::A, Family::B, Family::C, Family::D, Family::E, Family::F, Family::G, Family::H, Family::AF})
    EXPECT_EQ(&data.CoreOf(f).Device(), &data.Device());
}

}  // namespace
}  // namespace zarvex
