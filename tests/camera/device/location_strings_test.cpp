// Reading a camera's USB strings through the hub driver: the parts the bench does not reach
// (failing controllers, other languages, long strings, unusual configurations).
#include <gtest/gtest.h>

#include <cstring>

#include "camera/device/device_location.h"
#include "camera/link/xu_controls.h"
#include "support/location_fakes.h"

namespace zarvex {
namespace {

using testing_location::FakeServices;
using testing_location::FakeUsbDevice;
using testing_location::FakeUsbHubDriver;

// Appends raw descriptor bytes in order; each configuration below is built by successive appends.
void Append(std::vector<uint8_t>* out, std::initializer_list<uint8_t> bytes) { out->insert(out->end(), bytes); }

// A configuration with a video-control extension unit carrying `xu`, optionally behind an
// audio function whose endpoints are 9 bytes long.
std::vector<uint8_t> Configuration(const platform::Guid& xu, bool audioFirst = false) {
  std::vector<uint8_t> c;
  Append(&c, {9, 2, 0, 0, 2, 1, 0, 0x80, 250});  // configuration
  if (audioFirst) {
    Append(&c, {9, 4, 0, 0, 1, 1, 2, 0, 0});        // audio streaming interface
    Append(&c, {9, 5, 0x84, 5, 0x40, 0, 4, 0, 0});  // 9-byte isochronous audio endpoint
  }
  Append(&c, {9, 4, 1, 0, 1, 0x0E, 1, 0, 0});     // video control interface
  Append(&c, {13, 0x24, 1, 0, 1, 0x4D, 0, 0, 0, 0, 0, 1, 1});
  // Four header bytes, then the GUID bytes, then six trailing bytes; the leading 26 is the unit's
  // own length.
  std::vector<uint8_t> unit = {26, 0x24, 6, 4};
  unit.insert(unit.end(), xu.bytes.begin(), xu.bytes.end());
  Append(&unit, {8, 1, 3, 1, 1, 0});
  c.insert(c.end(), unit.begin(), unit.end());
  Append(&c, {7, 5, 0x83, 3, 16, 0, 6});  // interrupt endpoint
  // Byte 2 of the configuration header holds the total length, so it is written only after every
  // descriptor is in. The largest set is 82 bytes, so the high byte stays 0.
  c[2] = static_cast<uint8_t>(c.size());
  return c;
}

// String indices 1, 2 and 3 name the manufacturer, product and serial, and the strings map answers
// each index.
std::unique_ptr<FakeUsbDevice> Camera(std::vector<uint8_t> configuration) {
  auto d = std::make_unique<FakeUsbDevice>();
  d->descriptor.idVendor = 0x0C45;
  d->descriptor.idProduct = 0x6366;
  d->descriptor.iManufacturer = 1;
  d->descriptor.iProduct = 2;
  d->descriptor.iSerialNumber = 3;
  d->configuration = std::move(configuration);
  d->strings = {{1, "Maker"}, {2, "Camera"}, {3, "SN0001"}};
  return d;
}

class LocationStrings : public ::testing::Test {
 protected:
  // A camera on port 2 of the root hub of controller 1.
  void SetUp() override {
    // Only controller 1 exists, so the walk reaches this root hub without passing any other
    // controller.
    fake.usb.controllers[1] = "USB#ROOT_HUB30#4&1&0&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
    fake.usb.hubs[fake.usb.controllers[1]][2].device = Camera(Configuration(xu::FirstXuGuid()));
    // Only port, VID and PID are filled, and they are enough for the strings lookup to pick this
    // camera.
    wanted.port = 2;
    wanted.VID = 0x0C45;
    wanted.PID = 0x6366;
  }
  FakeUsbDevice& camera() { return *fake.usb.hubs[fake.usb.controllers[1]][2].device; }
  // Each buffer is filled with 'x' and no terminator, so every string compared afterwards must
  // have been written by the call.
  Status Read() {
    std::memset(manufacturer, 'x', sizeof manufacturer);
    std::memset(product, 'x', sizeof product);
    std::memset(serial, 'x', sizeof serial);
    return GetCameraDescriptorStrings(wanted, manufacturer, product, serial);
  }

  FakeServices fake;
  DeviceLocation wanted;
  char manufacturer[64], product[64], serial[64];
};

TEST_F(LocationStrings, AsksInTheDevicesOwnLanguageAndCutsAt32Characters) {
  // 0x0407 is 1031 in decimal, the language code each recorded request carries after its string
  // index.
  camera().languageId = 0x0407;
  camera().strings[2] = std::string(40, 'P');
  // A zero serial index means no request is made for the serial, and its output is emptied.
  camera().descriptor.iSerialNumber = 0;
  ASSERT_EQ(Read(), 0);
  EXPECT_STREQ(manufacturer, "Maker");
  EXPECT_EQ(std::string(product), std::string(32, 'P'));
  EXPECT_STREQ(serial, "");
  EXPECT_EQ(fake.usb.stringRequests, (std::vector<std::string>{"1/1031", "2/1031"}));
}

TEST_F(LocationStrings, FindsTheExtensionUnitOfEitherGuidAnywhereInTheConfiguration) {
  // The cases are the second GUID, the first GUID placed after an audio interface with 9-byte
  // endpoints, and a GUID that is not accepted. With the last one the call still answers 0 but
  // reports an empty product.
  struct Case {
    std::vector<uint8_t> configuration;
    bool found;
  } cases[] = {
      {Configuration(xu::SecondXuGuid()), true},
      {Configuration(xu::FirstXuGuid(), /*audioFirst=*/true), true},
      {Configuration(xu::UartNodeGuid()), false},
  };
  for (const auto& c : cases) {
    camera().configuration = c.configuration;
    ASSERT_EQ(Read(), 0);
    EXPECT_EQ(std::string(product), c.found ? "Camera" : "");
  }
}

TEST_F(LocationStrings, AFailingControllerQueryEndsTheWalkWithItsError) {
  // Controller 0 now comes before controller 1, and its root hub name query fails, so the walk
  // stops before it reaches the camera.
  fake.usb.controllers[0] = "USB#ROOT_HUB30#4&0&0&0#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
  fake.usb.rootHubNameError = hr::kErrorGenFailure;
  EXPECT_EQ(Read(), static_cast<Status>(hr::kErrorGenFailure));
  // The outputs are emptied even though the walk failed, replacing the 'x' fill.
  EXPECT_STREQ(manufacturer, "");
  EXPECT_STREQ(product, "");
  EXPECT_STREQ(serial, "");
}

TEST_F(LocationStrings, NullOutputsAreSkipped) {
  ASSERT_EQ(GetCameraDescriptorStrings(wanted, nullptr, product, nullptr), 0);
  EXPECT_STREQ(product, "Camera");
}

}  // namespace
}  // namespace zarvex
