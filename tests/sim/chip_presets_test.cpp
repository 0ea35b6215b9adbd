// What each chip preset shows the host for recognition, read through the extension unit:
// the identifier and variant registers, control 17 and the USB identity. Each preset shows
// one recognition trigger alone; the trigger column says which.
#include <set>

#include "support/bench_fixture.h"
#include "sim/chip_presets.h"

namespace zarvex::test {
namespace {

// One row per preset, with the value each recognition register must read. The r-prefixed fields
// are named after the register address they are compared with.
struct PresetCase {
  const char* preset;
  const char* trigger;
  uint8_t ic;          // 0x20FF
  uint8_t m;           // 0x2051
  uint8_t r209E, r20A1, r209F;
  uint8_t r041B, r04D2;
  uint8_t r20D0;
  uint32_t control17;  // 0: absent
  // The USB product id and release expected in the camera's configuration.
  uint16_t pid, bcdDevice;
};

// The vendor id is 0x3C71 on every preset.
const PresetCase kCases[] = {
    {"older-6x", "0x20FF in 0x60..0x6F", 0x61, 0, 0, 0, 0, 0, 0, 0, 0, 0x5071, 0x0100},
    {"older-9x", "0x20FF in 0x90..0x9F", 0x91, 0, 0, 0, 0, 0, 0, 0, 0, 0x50A1, 0x0100},
    {"5301", "0x20FF in 0x80..0x8F", 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0x5110, 0x0100},
    {"5302", "0x20FF in 0xA0..0xAF, 0x20D0 not 0x10", 0xA1, 0, 0, 0, 0, 0, 0, 0x00, 0, 0x5210, 0x0100},
    {"5303", "0x20FF in 0xB0..0xBF", 0xB1, 0, 0, 0, 0, 0, 0, 0, 0, 0x5310, 0x0100},
    {"5304", "0x20FF in 0xC0..0xCF, M neither 2 nor 4", 0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 0x5410, 0x0100},
    {"5304-e", "0x20FF in 0xE0..0xEF", 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0x5410, 0x0100},
    {"5304-m3", "as 5304, with the M of 2 and more (reset path)", 0xC1, 3, 0, 0, 0, 0, 0, 0, 0, 0x5410, 0x0100},
    {"5305", "0x20FF in 0xA0..0xAF, 0x20D0 = 0x10", 0xA3, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x5510, 0x0100},
    {"5306", "0x20FF in 0xD0..0xDF", 0xD1, 0, 0, 0, 0, 0, 0, 0, 0, 0x5610, 0x0100},
    {"5307", "0x20FF 0x0F: odd, yet in the explicit list", 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0x5710, 0x0100},
    {"5307-10", "any other even 0x20FF", 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x5710, 0x0100},
    {"5308", "0x20FF in 0xC0..0xCF, M = 2", 0xC5, 2, 0, 0, 0, 0, 0, 0, 0, 0x5810, 0x0100},
    {"5308-car", "(0x041B, 0x04D2) = (13, 8)", 0xC5, 0, 0, 0, 0, 13, 8, 0, 0, 0x5810, 0x0100},
    {"5308-car-1f", "0x20FF = 0x1F", 0x1F, 0, 0, 0, 0, 0, 0, 0, 0, 0x5810, 0x0100},
    {"5308-car-ctl17", "control 17 of length 4", 0x31, 0, 0, 0, 0, 0, 0, 0, 4, 0x5810, 0x0100},
    {"5308-car-m4", "0x20FF in 0xC0..0xCF, M = 4", 0xC5, 4, 0, 0, 0, 0, 0, 0, 0, 0x5810, 0x0100},
    {"5309", "M = 5 (0x20FF even)", 0x50, 5, 0, 0, 0, 0, 0, 0, 0, 0x5910, 0x0100},
    {"5309-odd", "any other odd 0x20FF", 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0x5910, 0x0100},
    {"5310", "0x209E = 0x3E, 0x20A1 bit 7 clear", 0x00, 0, 0x3E, 0x00, 0x01, 0, 0, 0, 0, 0x5A10, 0x0100},
    {"5310-u", "0x209E = 0x3E, 0x20A1 bit 7 set", 0x00, 0, 0x3E, 0x80, 0x01, 0, 0, 0, 0, 0x5A10, 0x0100},
    {"5310-m6", "M = 6 (0x209E not 0x3E)", 0x41, 6, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0x5A10, 0x0100},
    {"5310-rom", "0x209F = 0 with a listed identity, 0x20A1 bit 7 set", 0x00, 0, 0x3E, 0x80, 0x00, 0, 0, 0, 0, 0x0B19,
     0x0100},
};

// Each row opens its preset with a W25X10CL flash part and reads the eight registers through the
// extension unit. Then it checks control 17 and the configured USB identity.
TEST_F(BenchTest, EveryChipPresetShowsItsRecognitionRegistersAndIdentity) {
  std::set<std::string> covered;
  for (const PresetCase& c : kCases) {
    SCOPED_TRACE(std::string(c.preset) + ": " + c.trigger);
    // Recorded so the final check can tell whether some preset has no row.
    covered.insert(c.preset);
    OpenBench(OneCameraBench(CameraJson(c.preset, R"({"part": "W25X10CL"})")));
    XuClient xu = Xu();
    EXPECT_EQ(xu.ReadRegister(0x20FF), c.ic);
    EXPECT_EQ(xu.ReadRegister(0x2051), c.m);
    EXPECT_EQ(xu.ReadRegister(0x209E), c.r209E);
    EXPECT_EQ(xu.ReadRegister(0x20A1), c.r20A1);
    EXPECT_EQ(xu.ReadRegister(0x209F), c.r209F);
    EXPECT_EQ(xu.ReadRegister(0x041B), c.r041B);
    EXPECT_EQ(xu.ReadRegister(0x04D2), c.r04D2);
    EXPECT_EQ(xu.ReadRegister(0x20D0), c.r20D0);
    uint32_t length = 0;
    // When present, control 17 answers the length query with kMoreData and its length, which is 4
    // for 5308-car-ctl17. When absent it answers kPropertyNotFound.
    if (c.control17) {
      EXPECT_EQ(xu.Length(17, &length), hr::kMoreData);
      EXPECT_EQ(length, c.control17);
    } else {
      EXPECT_EQ(xu.Length(17, &length), sim::kPropertyNotFound);
    }
    const sim::CameraConfig& config = Bench().Config(0);
    EXPECT_EQ(config.vid, 0x3C71);
    EXPECT_EQ(config.pid, c.pid);
    EXPECT_EQ(config.bcdDevice, c.bcdDevice);
  }
  // The covered set must equal the full preset list, so adding a preset without a row here fails
  // the test.
  const auto names = sim::ChipPresetNames();
  EXPECT_EQ(covered, std::set<std::string>(names.begin(), names.end())) << "a preset without a row";
}

}  // namespace
}  // namespace zarvex::test
