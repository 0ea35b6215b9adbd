// The extension units read from a USB device's raw descriptors, on fixtures shaped like what
// real cameras report: units in any order and after or before the other units, short
// processing units, two extension units, audio functions in the same configuration, and
// descriptors cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/linux/uvc_descriptors.h"

namespace zarvex::platform::linux_backend {
namespace {

using Bytes = std::vector<uint8_t>;

// kVendor is the GUID that the audio function below imitates. kOther shows that extension units
// with any GUID are reported.
const Guid kVendor = Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");
const Guid kOther = Guid::FromString("{12345678-9ABC-4DEF-8123-456789ABCDEF}");

// Appends b to a copy of a, so the descriptor builders below can chain with +.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The device descriptor has idVendor 0x0C45 in bytes 8–9 and bcdDevice 0x0412 in bytes 12–13, both
// little-endian. Every case checks these two values.
Bytes Device() { return {18, 1, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, 0x45, 0x0C, 0x66, 0x63, 0x12, 0x04, 1, 2, 3, 1}; }
Bytes Config(const Bytes& body) {
  // wTotalLength counts the 9-byte header plus the body, split into low and high bytes. For
  // example, a 300-byte body gives 309, stored as {0x35, 0x01}.
  const size_t total = 9 + body.size();
  return Bytes{9, 2, static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8), 2, 1, 0, 0x80, 0xFA} + body;
}
Bytes Association(uint8_t first, uint8_t cls) { return {8, 0x0B, first, 2, cls, 0x03, 0, 0}; }
// Class 14 is video, with subclass 1 for control and subclass 2 for streaming. alt lets one case
// repeat interface 0 as alternate setting 1.
Bytes Interface(uint8_t number, uint8_t cls, uint8_t subclass, uint8_t alt = 0) {
  return {9, 4, number, alt, 1, cls, subclass, 0, 0};
}
Bytes VcHeader() { return {13, 0x24, 0x01, 0x00, 0x01, 77, 0, 0x80, 0x8D, 0x5B, 0x00, 1, 1}; }
Bytes CameraTerminal(uint8_t id, uint8_t controlSize) {
  Bytes d = {static_cast<uint8_t>(15 + controlSize), 0x24, 0x02, id, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, controlSize};
  // The descriptor is 15 bytes plus controlSize, and the bitmap bytes are padded with 0x0A. A
  // controlSize of 3 gives 18 bytes.
  d.resize(d[0], 0x0A);
  return d;
}
Bytes ShortProcessingUnit(uint8_t id, uint8_t source) { return {11, 0x24, 0x05, id, source, 0, 0, 2, 0x7F, 0x15, 0}; }
Bytes SelectorUnit(uint8_t id, uint8_t source) { return {7, 0x24, 0x04, id, 1, source, 0}; }
Bytes OutputTerminal(uint8_t id, uint8_t source) { return {9, 0x24, 0x03, id, 0x01, 0x01, 0, source, 0}; }
// The length is 24 bytes: 4 header bytes, the 16-byte GUID, the three count bytes and the trailing
// string index, plus the sources and control bytes. With one source and one control byte it is 26.
// bNumControls is passed separately, so it can disagree with the bitmap.
Bytes Xu(uint8_t id, const Guid& guid, uint8_t numControls, const Bytes& sources, const Bytes& controls) {
  Bytes d = {static_cast<uint8_t>(24 + sources.size() + controls.size()), 0x24, 0x06, id};
  d.insert(d.end(), guid.bytes.begin(), guid.bytes.end());
  d.push_back(numControls);
  d.push_back(static_cast<uint8_t>(sources.size()));
  d = d + sources;
  d.push_back(static_cast<uint8_t>(controls.size()));
  return d + controls + Bytes{0};
}
Bytes Endpoint() { return {7, 5, 0x83, 0x03, 0x10, 0x00, 6}; }
// An audio function's class-specific descriptors also have type 0x24, and its subtype 6 (a
// feature unit) here carries bytes that would read as the vendor extension unit.
Bytes AudioFunction(uint8_t first) {
  // Interfaces first and first+1 are class 1 (audio). Its class-specific descriptors therefore sit
  // outside any video control interface and must not be reported.
  return Association(first, 1) + Interface(first, 1, 1) + Bytes{9, 0x24, 0x01, 0x00, 0x01, 38, 0, 1, first} +
         Bytes{12, 0x24, 0x02, 1, 0x01, 0x02, 0, 1, 0, 0, 0, 0} +
         Xu(2, kVendor, 1, {1}, {0xFF}) +
         Interface(first + 1, 1, 2);
}

struct Unit {
  uint8_t interfaceNumber, unitId;
  Guid guid;
  Bytes controls;
};

struct Case {
  const char* name;
  Bytes descriptors;
  std::vector<Unit> units;  // every unit found, interface by interface
  bool truncated = false;
};

std::vector<Case> Cases() {
  // The chain runs from camera terminal 1 through processing unit 2 and extension unit 3 to output
  // terminal 4.
  const Bytes typical = Config(Association(0, 14) + Interface(0, 14, 1) + VcHeader() + CameraTerminal(1, 3) +
                               ShortProcessingUnit(2, 1) + Xu(3, kVendor, 3, {2}, {0xFF}) +
                               OutputTerminal(4, 3) + Endpoint() + Interface(1, 14, 2));
  return {
      {"typical camera", Device() + typical, {{0, 3, kVendor, {0xFF}}}},
      {"units in any order, two extension units, ids not in descriptor order",
       Device() + Config(Association(0, 14) + Interface(0, 14, 1) + VcHeader() + OutputTerminal(2, 6) +
                         Xu(6, kOther, 1, {5}, {0x01}) + CameraTerminal(1, 2) + SelectorUnit(4, 1) +
                         Xu(5, kVendor, 8, {3}, {0x0F, 0x00, 0x80}) + ShortProcessingUnit(3, 4) +
                         Interface(1, 14, 2)),
       {{0, 6, kOther, {0x01}}, {0, 5, kVendor, {0x0F, 0x00, 0x80}}}},
      {"audio function beside the video function",
       Device() + Config(AudioFunction(0) + Association(2, 14) + Interface(2, 14, 1) + VcHeader() +
                         Xu(4, kVendor, 1, {1}, {0x01}) + Interface(3, 14, 2) + AudioFunction(4)),
       {{2, 4, kVendor, {0x01}}}},
      {"alternate setting of the control interface lists its units once",
       Device() + Config(Interface(0, 14, 1) + Xu(3, kVendor, 1, {1}, {0x01}) + Interface(0, 14, 1, 1) +
                         Xu(3, kVendor, 1, {1}, {0x01})),
       {{0, 3, kVendor, {0x01}}}},
      {"extension unit whose length disagrees with its control size is passed over",
       Device() + Config(Interface(0, 14, 1) + [] {
         // Built whole, this unit is 24 + 1 + 2 = 27 bytes.
         Bytes xu = Xu(3, kVendor, 1, {1}, {0xFF, 0xFF});
         xu[0] = 25;  // two bytes short of what bControlSize makes it
         xu.resize(25);
         return xu;
       }() + Xu(4, kOther, 1, {1}, {0x01})),
       {{0, 4, kOther, {0x01}}}},
      {"truncated inside an extension unit keeps what came before",
       [&] {
         Bytes d = Device() + Config(Interface(0, 14, 1) + Xu(3, kOther, 1, {1}, {0x01}) +
                                     Xu(4, kVendor, 1, {1}, {0x01}));
         // The second unit is 26 bytes long, so cutting 10 bytes leaves only its first 16. The
         // unit before it stays whole.
         d.resize(d.size() - 10);
         return d;
       }(),
       {{0, 3, kOther, {0x01}}},
       true},
      {"zero length descriptor stops the walk", Device() + Bytes{0, 0x24, 6}, {}, true},
  };
}

// For every case, the device fields must still parse, even when the descriptors are truncated, and
// the truncated flag must match. The units found must also match the expected ones in order.
TEST(UvcDescriptors, ExtensionUnitsAreReadOnlyInsideVideoControlInterfaces) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const UsbDescriptors d = ParseUsbDescriptors(c.descriptors);
    EXPECT_TRUE(d.hasDevice);
    EXPECT_EQ(d.idVendor, 0x0C45);
    EXPECT_EQ(d.bcdDevice, 0x0412);
    EXPECT_EQ(d.truncated, c.truncated);
    std::vector<Unit> found;
    // The units are flattened interface by interface, in descriptor order, not by unit id. That is
    // why the second case expects unit 6 before unit 5.
    for (const VideoControlInterface& vc : d.videoControl)
      for (const ExtensionUnit& u : vc.units) found.push_back({vc.number, u.unitId, u.guid, u.bmControls});
    ASSERT_EQ(found.size(), c.units.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].interfaceNumber, c.units[i].interfaceNumber) << i;
      EXPECT_EQ(found[i].unitId, c.units[i].unitId) << i;
      EXPECT_EQ(found[i].guid, c.units[i].guid) << i;
      EXPECT_EQ(found[i].controls, c.units[i].controls) << i;
    }
  }
}

// Selector s is bit (s-1) % 8 of byte (s-1) / 8 in bmControls. 0x81 in byte 0 gives selectors 1
// and 8, and 0x01 in byte 2 gives selector 17. Selector 0, and any selector past the third byte
// such as 25 or 256, is never announced. bNumControls is never set here.
TEST(UvcDescriptors, AnnouncedControlsFollowBmControlsNotBNumControls) {
  ExtensionUnit u;
  u.bmControls = {0x81, 0x00, 0x01};  // selectors 1, 8 and 17
  for (uint32_t s : {1u, 8u, 17u}) EXPECT_TRUE(u.Announces(s)) << s;
  for (uint32_t s : {0u, 2u, 9u, 16u, 18u, 25u, 256u}) EXPECT_FALSE(u.Announces(s)) << s;
}

}  // namespace
}  // namespace zarvex::platform::linux_backend
