// Reading a camera's location from the device database: matching the device of a path and
// decoding its identity, port and interface number.
#include <gtest/gtest.h>

#include <cstring>

#include "camera/device/device_location.h"
#include "support/location_fakes.h"
#include "support/log_capture.h"

namespace zarvex {
namespace {

using testing_location::FakeDeviceTree;
using testing_location::FakeServices;

// Device-interface path of the camera under test; the segment between its first two '#' is
// kInstance with '#' in place of each backslash, and that entry is the one the lookup must pick.
constexpr const char* kPath =
    "\\\\?\\USB#VID_0C45&PID_6366&MI_00#6&2A3B4C5D&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";
constexpr const char* kInstance = "USB\\VID_0C45&PID_6366&MI_00\\6&2A3B4C5D&0&0000";
// Parent hub instance id; every camera AddCamera creates hangs under it, so hubId results compare
// against it.
constexpr const char* kHub = "USB\\VID_05E3&PID_0610\\5&1C2D&0&2";

class LocationLookup : public ::testing::Test {
 protected:
  // Adds an imaging-class function under kHub with the given bus address; the default hardware id
  // list decodes to VID 0x0C45, PID 0x6366, REV 0x0100 and MI 0.
  platform::DevInst AddCamera(const std::string& instanceId, uint32_t busAddress,
                              const std::string& hardwareIds = "USB\\VID_0C45&PID_6366&REV_0100&MI_00") {
    return fake.tree.AddFunction(platform::kImagingDeviceClass, instanceId, kHub, busAddress, hardwareIds);
  }
  FakeServices fake;
  test::LogCapture log;
};

TEST_F(LocationLookup, FillsTheRecordOfTheDeviceWhoseInstanceIdIsInThePath) {
  // Another interface of the same camera comes first and must be passed over.
  AddCamera("USB\\VID_0C45&PID_6366&MI_02\\6&2A3B4C5D&0&0002", 5);
  // Only this entry's instance id appears in kPath; with MI 0 its bus address 3 comes back
  // unchanged as the port.
  const auto device = AddCamera(kInstance, 3);
  fake.tree.node(device).properties[platform::DeviceProperty::LocationInformation] =
      FakeDeviceTree::Text("Port_#0003.Hub_#0002");
  fake.tree.node(device).properties[platform::DeviceProperty::FriendlyName] = FakeDeviceTree::Text("USB Camera");

  DeviceLocation loc;
  ASSERT_EQ(Get_information_OS_By_DevicePath(&loc, kPath), 0);
  EXPECT_EQ(loc.VID, 0x0C45);
  EXPECT_EQ(loc.PID, 0x6366);
  EXPECT_EQ(loc.REV, 0x0100);
  EXPECT_EQ(loc.port, 3);
  EXPECT_EQ(loc.MI, 0);
  EXPECT_STREQ(loc.location, "Port_#0003.Hub_#0002");
  EXPECT_STREQ(loc.hubId, kHub);  // as the database gives it
  // Stored in lower case, unlike the mixed-case instance id in the tree, so comparisons against
  // deviceId must not depend on case.
  EXPECT_STREQ(loc.deviceId, "usb\\vid_0c45&pid_6366&mi_00\\6&2a3b4c5d&0&0000");
  EXPECT_STREQ(loc.devicePath, kPath);
  EXPECT_STREQ(loc.friendlyName, "");  // only the camera's own lookup reads the name
}

TEST(LocationLookupTable, DecodesTheFourCharacterHexFieldsOfTheHardwareId) {
  struct Case {
    std::string hardwareIds;
    uint16_t vid, pid, rev;
  };
  // In the second case the VID digits 0, ':', '?', 'F' give 0, 10, 15, 15, hence 0x0AFF. The
  // fourth string is built with an explicit length of 41 so it keeps its embedded NUL: 19
  // characters of the short first id, the separator, then 21 of the full second id.
  const Case cases[] = {
      {"USB\\VID_0C45&PID_6366&REV_0100&MI_00", 0x0C45, 0x6366, 0x0100},
      {"USB\\VID_0:?F&PID_a b?&REV_1G2x&MI_00", 0x0AFF, 0xA0BF, 0x0012},  // ':'..'?' are 10..15
      {"USB\\VID_0C45&PID_63", 0x0C45, 0x6300, 0},                        // short: missing digits 0
      // The list's second id must not be read as the rest of a short first one.
      {std::string("USB\\VID_0C45&PID_63\0USB\\VID_0C45&PID_6366", 41), 0x0C45, 0x6300, 0},
  };
  for (const auto& c : cases) {
    // A fresh service set per case, so the tree holds only this case's single device.
    FakeServices local;
    local.tree.AddFunction(platform::kImagingDeviceClass, kInstance, kHub, 3, c.hardwareIds);
    DeviceLocation loc;
    ASSERT_EQ(Get_information_OS_By_DevicePath(&loc, kPath), 0);
    EXPECT_EQ(loc.VID, c.vid) << c.hardwareIds;
    EXPECT_EQ(loc.PID, c.pid) << c.hardwareIds;
    EXPECT_EQ(loc.REV, c.rev) << c.hardwareIds;
  }
}

// From the table: with interface 02, bus address 3 becomes port 1 and address 2 becomes port 0,
// two less each time. Address 1 stays 1, and interface 00 keeps address 3 as port 3.
TEST(LocationLookupTable, InterfaceTwoCountsItsBusAddressFromTheThirdPort) {
  struct Case {
    const char* mi;
    uint32_t busAddress;
    uint8_t port, MI;
  } cases[] = {{"02", 3, 1, 2}, {"00", 3, 3, 0}, {"02", 1, 1, 2}, {"02", 2, 0, 2}};
  for (const auto& c : cases) {
    FakeServices local;
    local.tree.AddFunction(platform::kImagingDeviceClass,
                           std::string("USB\\VID_0C45&PID_6366&MI_") + c.mi + "\\6&2A3B4C5D&0&0000", kHub, c.busAddress,
                           "USB\\VID_0C45&PID_6366&REV_0100");
    DeviceLocation loc;
    // The path is lower case while the instance id in the tree is upper case, so a successful
    // lookup shows that matching ignores case.
    const std::string path = std::string("\\\\?\\usb#vid_0c45&pid_6366&mi_") + c.mi +
                             "#6&2a3b4c5d&0&0000#{e5323777-f976-4f5b-9b55-b94699c46e44}\\global";
    ASSERT_EQ(Get_information_OS_By_DevicePath(&loc, path.c_str()), 0);
    EXPECT_EQ(loc.MI, c.MI) << c.mi << " @ " << c.busAddress;
    EXPECT_EQ(loc.port, c.port) << c.mi << " @ " << c.busAddress;
  }
}

TEST_F(LocationLookup, SearchesTheCameraClassOnlyAfterTheDefaultClass) {
  // Only the camera class holds the device, so the default search finds it in the second class it
  // tries and reports port 4.
  fake.tree.AddFunction(platform::kCameraClass, kInstance, kHub, 4, "USB\\VID_0C45&PID_6366&REV_0100");
  DeviceLocation loc;
  ASSERT_EQ(Get_information_OS_By_DevicePath(&loc, kPath), 0);
  EXPECT_EQ(loc.port, 4);

  DeviceLocation explicitClass;
  // Naming the imaging class limits the search to that class. The device is not there, yet the
  // call still answers 0 and leaves port at 0.
  ASSERT_EQ(Get_information_OS_By_DevicePath(&explicitClass, kPath, &platform::kImagingDeviceClass), 0);
  EXPECT_EQ(explicitClass.port, 0);
}

TEST_F(LocationLookup, DeviceNotFoundOrUnreadableLeavesTheRecordUnchanged) {
  // Differs from kPath only in its instance id, so it produces the 'not match' log line and is
  // skipped.
  AddCamera("USB\\VID_0C45&PID_6366&MI_00\\6&99999999&0&0000", 3);  // another camera
  const auto noBusAddress = AddCamera(kInstance, 3);
  // Without a bus address the property read logs the insufficient-buffer line, and this device is
  // abandoned too.
  fake.tree.node(noBusAddress).properties.erase(platform::DeviceProperty::BusAddress);

  // The seeded values let the test see that neither a mismatch nor an unreadable match writes any
  // field or the name.
  DeviceLocation loc;
  std::strcpy(loc.hubId, "previous hub");
  std::strcpy(loc.devicePath, "previous path");
  loc.port = 7;
  loc.MI = 1;
  char name[260] = "kept";
  // A device that is not found still answers 0; only a failed class query or missing arguments
  // give an error.
  ASSERT_EQ(GetCameraInformationOS(kPath, name, &loc, nullptr), 0);
  EXPECT_STREQ(loc.hubId, "previous hub");
  EXPECT_STREQ(loc.devicePath, "previous path");
  EXPECT_EQ(loc.port, 7);
  EXPECT_EQ(loc.MI, 1);
  EXPECT_STREQ(name, "kept");
  EXPECT_TRUE(log.HasLine("[INF] camera::not match, see the next one.\n"));
  EXPECT_TRUE(log.HasLine("[DBG] camera::Get_information_OS() ERROR_INSUFFICIENT_BUFFER!\r\n"));
}

TEST_F(LocationLookup, DatabaseErrorAnswersOne) {
  // The class query itself fails, so no device is walked, and both entry points answer 1.
  fake.tree.classError = hr::kErrorInvalidHandle;
  DeviceLocation loc;
  EXPECT_EQ(Get_information_OS_By_DevicePath(&loc, kPath), 1);
  EXPECT_EQ(GetCameraInformationOS(kPath, nullptr, &loc, nullptr), 1);
  EXPECT_TRUE(log.HasLine("[DBG] camera::SetupDiGetClassDevs fail : INVALID_HANDLE_VALUE\n"));
  // With both the name and the record null the arguments are rejected, whereas a null name alone
  // was accepted above.
  EXPECT_EQ(GetCameraInformationOS(kPath, nullptr, nullptr, nullptr), hr::kInvalidArg);
  EXPECT_TRUE(log.HasLine("[ERR] Parameter is NULL\r\n"));
}

TEST_F(LocationLookup, CameraLookupReadsTheFriendlyNameAndLogsWhereTheCameraIs) {
  const auto device = AddCamera(kInstance, 3);
  fake.tree.node(device).properties[platform::DeviceProperty::FriendlyName] = FakeDeviceTree::Text("USB Camera");
  DeviceLocation loc;
  char name[260] = {};
  // The friendly name goes both to the caller's buffer and to the record.
  ASSERT_EQ(GetCameraInformationOS(kPath, name, &loc, nullptr), 0);
  EXPECT_STREQ(name, "USB Camera");
  EXPECT_STREQ(loc.friendlyName, "USB Camera");
  const std::vector<std::string> expected = {
      "[INF] ---------------------------------\r\n", "[INF] HubName:USB\\VID_05E3&PID_0610\\5&1C2D&0&2\r\n",
      "[INF] DeviceID:usb\\vid_0c45&pid_6366&mi_00\\6&2a3b4c5d&0&0000\r\n", "[INF] Port:3\r\n", "[INF] MI:0\r\n",
      "[INF] ---------------------------------\r\n", "[ETC] ===== OUT camera::Get_information_OS \r\n"};
  const auto& lines = log.lines();
  ASSERT_GE(lines.size(), expected.size());
  // Only the tail of the log is compared, so lines written before the lookup's summary block do
  // not matter.
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()), expected);
}

}  // namespace
}  // namespace zarvex
