// A camera's location and USB strings end to end on the bench: from its device path through
// the device database to its hub and port, then through the hub driver to its strings.
#include <gtest/gtest.h>

#include <string>

#include "camera/device/device_location.h"
#include "support/bench_fixture.h"

namespace zarvex {
namespace {

// HCD0's root hub: on port 1 a camera without the vendor unit, on port 2 an outer hub (port 1
// "front", port 3 a decoy of the same identity as "deep", port 4 an inner hub with "deep",
// interface 2, on port 3), on port 4 "other". HCD1's root hub: "wanted" on port 4.
const char* kBench = R"({"hostControllers": [
  {"ports": 4, "attached": [
    {"port": 1, "camera": {"id": "plain", "chip": "5303", "vid": "0x0C45", "pid": "0x6399", "product": "Plain",
                           "xuGuid": "{0DE1A7E5-0000-4000-8000-000000000001}", "flash": {"part": "W25X10CL"}}},
    {"port": 2, "hub": {"ports": 4, "attached": [
      {"port": 1, "camera": {"id": "front", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C98", "product": "Front",
                             "flash": {"part": "W25X10CL"}}},
      {"port": 3, "camera": {"id": "decoy", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C99", "product": "Decoy",
                             "flash": {"part": "W25X10CL"}}},
      {"port": 4, "hub": {"ports": 4, "attached": [
        {"port": 3, "camera": {"id": "deep", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C99", "bcdDevice": "0x0412",
                               "interface": 2, "product": "Deep", "manufacturer": "Line", "serial": "D-42",
                               "flash": {"part": "W25X10CL"}}}]}}]}},
    {"port": 4, "camera": {"id": "other", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C97", "product": "Other",
                           "flash": {"part": "W25X10CL"}}}]},
  {"ports": 4, "attached": [
    {"port": 4, "camera": {"id": "wanted", "chip": "5303", "vid": "0x0C45", "pid": "0x6366", "product": "Wanted",
                           "xuGuid": "second", "flash": {"part": "W25X10CL"}}}]}]})";

class LocationOnBench : public test::BenchTest {
 protected:
  void SetUp() override { OpenBench(kBench); }

  DeviceLocation LocationOf(const char* id) {
    DeviceLocation loc;
    const size_t camera = static_cast<size_t>(Bench().FindCamera(id));
    EXPECT_EQ(Get_information_OS_By_DevicePath(&loc, Bench().Place(camera).devicePath.c_str()), 0);
    return loc;
  }
  std::string HubIdOf(const char* id) {
    return Bench().Hubs()[Bench().Place(static_cast<size_t>(Bench().FindCamera(id))).hub].instanceId;
  }
  std::string ProductAt(const DeviceLocation& loc) {
    char product[64] = "unset";
    EXPECT_EQ(GetCameraDescriptorStrings(loc, nullptr, product, nullptr), 0);
    return product;
  }
};

TEST_F(LocationOnBench, RootHubCameraIsFoundByPortAndIdentityAlone) {
  const DeviceLocation loc = LocationOf("wanted");
  EXPECT_EQ(loc.port, 4);
  EXPECT_EQ(loc.MI, 0);
  EXPECT_EQ(loc.VID, 0x0C45);
  EXPECT_EQ(loc.PID, 0x6366);
  EXPECT_EQ(loc.hubId, HubIdOf("wanted"));
  // Port 4 of HCD0's root hub comes first and holds another identity.
  EXPECT_EQ(ProductAt(loc), "Wanted");
}

TEST_F(LocationOnBench, CameraBehindTwoHubsIsFoundOnlyOnItsOwnHub) {
  const size_t deep = static_cast<size_t>(Bench().FindCamera("deep"));
  const DeviceLocation loc = LocationOf("deep");
  EXPECT_EQ(loc.MI, 2);
  EXPECT_EQ(loc.port, 3);  // the bus address of interface 2 counts two higher
  EXPECT_EQ(loc.REV, 0x0412);
  EXPECT_EQ(loc.hubId, HubIdOf("deep"));
  EXPECT_STREQ(loc.devicePath, Bench().Place(deep).devicePath.c_str());
  EXPECT_STREQ(loc.location, Bench().Place(deep).locationText.c_str());

  // The decoy of the same identity on port 3 of the outer hub is walked first.
  char manufacturer[64], product[64], serial[64];
  ASSERT_EQ(GetCameraDescriptorStrings(loc, manufacturer, product, serial), 0);
  EXPECT_STREQ(manufacturer, "Line");
  EXPECT_STREQ(product, "Deep");
  EXPECT_STREQ(serial, "D-42");
  EXPECT_EQ(ProductAt(LocationOf("decoy")), "Decoy");
}

TEST_F(LocationOnBench, DeviceWithoutTheVendorUnitIsNeverReported) {
  const DeviceLocation loc = LocationOf("plain");
  EXPECT_EQ(loc.port, 1);
  EXPECT_EQ(ProductAt(loc), "");
}

TEST_F(LocationOnBench, NoIdentityTakesTheFirstVendorUnitDeviceOnThePort) {
  DeviceLocation unknown;  // as left by a camera that was not found
  unknown.port = 1;
  EXPECT_EQ(ProductAt(unknown), "Front");  // after "plain" on HCD0's port 1
  unknown.port = 3;
  EXPECT_EQ(ProductAt(unknown), "Decoy");
}

}  // namespace
}  // namespace zarvex
