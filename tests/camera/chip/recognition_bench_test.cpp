// Chip recognition against the bench's chip presets, its failure paths and the setting.ini
// overrides.
#include <gtest/gtest.h>

#include <set>

#include "camera/chip/chip_codes.h"
#include "camera/chip/chip_recognition.h"
#include "camera/base/spi_chip_select.h"
#include "support/flash_ident_bench.h"
#include "support/flash_ident_support.h"

namespace zarvex {
namespace {

using testing::BenchCamera;
using testing::BenchPart;

// Status that the injected faults return, and that tests expect back when a fault reaches the
// caller.
constexpr Status kBenchFault = hr::kIoDevice;

// Makes times consecutive Get requests on the register-value control fail with kBenchFault,
// starting at the nth one.
sim::FaultRule RegisterReadFault(uint32_t nth, uint32_t times = 1) {
  sim::FaultRule rule;
  rule.selector = xu::XU_ISP_REGISTER_VALUE;
  rule.direction = sim::Direction::Get;
  rule.nth = nth;
  rule.times = times;
  rule.status = kBenchFault;
  return rule;
}

class RecognitionTest : public ::testing::Test {
 protected:
  // Recognizes the bench camera with its own identifier and its preset's USB identity.
  Status Recognize(BenchCamera& cam) {
    const auto& p = cam.Preset();
    return RecognizeChip(cam.context, cam.Ic(), p.vid, p.pid, p.bcdDevice);
  }
  // Provides setting.ini and the log that the override tests read.
  testing::ProgramDirFixture dir_;
};

TEST_F(RecognitionTest, EveryChipPresetGetsItsCodesAndChipSelectLevel) {
  std::set<uint8_t> codes, subCodes;
  for (const std::string& name : sim::ChipPresetNames()) {
    BenchCamera cam(name, BenchPart(17));
    ASSERT_TRUE(cam.bound) << name;
    // Resets the level before each preset, so a level left by the previous preset cannot pass for
    // this one's.
    SetSpiChipSelectLevel(1);
    EXPECT_EQ(Recognize(cam), 0) << name;
    EXPECT_EQ(cam.ext.ChipCode, cam.Preset().family) << name;
    EXPECT_EQ(cam.ext.ChipSubCode, cam.Preset().variant) << name;
    EXPECT_EQ(SpiChipSelectLevel(), cam.Preset().chipSelectLevel) << name;
    EXPECT_EQ(cam.context.Device().PID, cam.Preset().pid) << name;
    codes.insert(cam.ext.ChipCode);
    subCodes.insert(cam.ext.ChipSubCode);
  }
  // The presets together cover the twelve chip codes from f to q.
  EXPECT_EQ(codes, (std::set<uint8_t>{'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q'}));
  for (uint8_t sub : {'q', 'r', 's', 't', 'u'}) EXPECT_TRUE(subCodes.count(sub)) << sub;
}

TEST_F(RecognitionTest, IdentifierDecidesWhenNoVariantRegisterSpeaks) {
  struct Case {
    uint8_t ic, code, sub;
  } cases[] = {
      {0x0F, 'n', 'n'}, {0x00, 'n', 'n'}, {0x42, 'n', 'n'}, {0x1F, 'o', 'q'}, {0x33, 'p', 's'},
      {0xE5, 'k', 'k'}, {0xB7, 'j', 'j'}, {0xD0, 'm', 'm'}, {0x9F, 'g', 'g'},
  };
  // A 5307 bench with one fixed USB identity: only the identifier passed in changes, so the codes
  // follow the identifier alone. 0x0F, 0x00 and 0x42 all give n.
  for (const Case& c : cases) {
    BenchCamera cam("5307", BenchPart(17));
    EXPECT_EQ(RecognizeChip(cam.context, c.ic, 0x3C71, 0x1234, 0x0100), 0);
    EXPECT_EQ(cam.ext.ChipCode, c.code) << std::hex << int(c.ic);
    EXPECT_EQ(cam.ext.ChipSubCode, c.sub) << std::hex << int(c.ic);
  }
}

// Model register 5 names the 5309 before the identifier is looked at: an identifier that
// would give an older chip (chip select 2), a 5304 or a 5307 does not matter.
TEST_F(RecognitionTest, ModelFiveIsThe5309WhateverTheIdentifierSays) {
  for (const char* chip : {"older-6x", "5304", "5307"}) {
    BenchCamera cam(chip, BenchPart(17));
    // Model register 0x2051 set to 5 overrides the preset's own chip.
    cam.camera->SetRegister(0x2051, 5);
    SetSpiChipSelectLevel(1);
    EXPECT_EQ(Recognize(cam), 0) << chip;
    EXPECT_EQ(cam.ext.ChipCode, 'p') << chip;
    EXPECT_EQ(cam.ext.ChipSubCode, 's') << chip;
    // Chip select level 0 for the 5309, even over an identifier that alone would select level 2.
    EXPECT_EQ(SpiChipSelectLevel(), 0) << chip;
  }
}

TEST_F(RecognitionTest, The5310BootRomIdentitiesAreAlwaysTheTVariant) {
  struct Case {
    uint16_t vid, pid, rev;
    uint8_t sub;
  } cases[] = {
      {0x04F2, 0xB6C8, 0x0200, 't'}, {0x0408, 0x5349, 0x0001, 't'}, {0x3C71, 0x0B19, 0x0100, 't'},
      {0x3C71, 0x0B19, 0x0101, 'u'}, {0x04F2, 0xB6C9, 0x0200, 'u'}, {0x0000, 0x0000, 0x0100, 'u'},
  };
  for (const Case& c : cases) {
    BenchCamera cam("5310-rom", BenchPart(17));  // 0x209F = 0, bit 7 of 0x20A1 set
    EXPECT_EQ(RecognizeChip(cam.context, cam.Ic(), c.vid, c.pid, c.rev), 0);
    EXPECT_EQ(cam.ext.ChipCode, 'q');
    EXPECT_EQ(cam.ext.ChipSubCode, c.sub) << std::hex << c.vid << ":" << c.pid << " rev " << c.rev;
  }
}

TEST_F(RecognitionTest, FailedReads) {
  {  // the model register cannot be read: generic chip, success
    BenchCamera cam("5310", BenchPart(17));
    // The first register read fails: recognition falls back to code e and still succeeds.
    cam.camera->AddFault(RegisterReadFault(1));
    EXPECT_EQ(Recognize(cam), 0);
    EXPECT_EQ(cam.ext.ChipCode, 'e');
    EXPECT_EQ(cam.ext.ChipSubCode, 'e');
  }
  {  // a 5310 whose 0x209F read fails keeps its code and reports the failure
    BenchCamera cam("5310", BenchPart(17));
    // The third read fails: codes set by the earlier reads stay, and the status is returned.
    cam.camera->AddFault(RegisterReadFault(3));
    EXPECT_EQ(Recognize(cam), kBenchFault);
    EXPECT_EQ(cam.ext.ChipCode, 'q');
    EXPECT_EQ(cam.ext.ChipSubCode, 't');
  }
  {  // no pExt
    core context;
    // With no device bound, recognition returns this code and logs the pExt text.
    EXPECT_EQ(RecognizeChip(context, 0x0E, 1, 2, 3), static_cast<Status>(0x80004003));
    EXPECT_TRUE(dir_.Logged("pExt is NULL"));
  }
}

TEST_F(RecognitionTest, SettingOverrides) {
  struct Case {
    const char* settings;
    uint8_t code, sub;
    const char* line;
  } cases[] = {
      {"[SETTING]\nICT=1\n[DEBUG]\nICType=2\n", 'j', 'j', "[DBG] Select 5303\r\n"},
      {"[TEST]\nForceMCM=1\n[DEBUG]\nICType=7\n", 'o', 'o', "[WRN] Force 5305MCM mode!\r\n"},
      {"[TEST]\nForceMCM=1\n", 'l', 'l', "[WRN] Force 5305MCM mode!\r\n"},
      {"[DEBUG]\nICType=8\n", 'o', 'q', "[DBG] Select 5308 car\r\n"},
      {"[DEBUG]\nICType=9\nwhoareyou=1\n", 'p', 's', "[DBG] QMDX_5309\r\n"},
      {"[DEBUG]\nICType=10\n", 'q', 'u', "[DBG] Select 5310\r\n"},  // the camera's 0x20A1 has bit 7 set
      {"[DEBUG]\nICType=11\nwhoareyou=1\n", 'k', 'k', "[DBG] QMDX_5304\r\n"},
  };
  // Each case starts with a cleared log and new settings on a 5304 bench.
  for (const Case& c : cases) {
    dir_.ClearLog();
    dir_.Settings(c.settings);
    BenchCamera cam("5304", BenchPart(17));
    // Bit 7 of 0x20A1 is set, which the ICType=10 case needs in order to get sub-code u.
    cam.camera->SetRegister(0x20A1, 0x80);
    EXPECT_EQ(Recognize(cam), 0) << c.settings;
    EXPECT_EQ(cam.ext.ChipCode, c.code) << c.settings;
    EXPECT_EQ(cam.ext.ChipSubCode, c.sub) << c.settings;
    EXPECT_TRUE(dir_.Logged(c.line)) << c.settings;
  }
}

TEST_F(RecognitionTest, The5310OverrideRetriesItsVariantReadABoundedNumberOfTimes) {
  struct Case {
    uint32_t failingReads;
    Status status;
    uint8_t sub;
    uint32_t variantReads;
  } cases[] = {
      {1, 0, 'u', 2},  // a read that succeeds on a retry ends the recognition well
      {100, kBenchFault, 'k', kChipOverrideAttempts},
  };
  for (const Case& c : cases) {
    dir_.Settings("[DEBUG]\nICType=10\n");
    BenchCamera cam("5304", BenchPart(17));
    cam.camera->SetRegister(0x20A1, 0x80);
    // The plain recognition of a 5304 reads four registers; the override's reads come next.
    cam.camera->AddFault(RegisterReadFault(5, c.failingReads));
    const uint64_t before = cam.camera->RequestCount(xu::XU_ISP_REGISTER_VALUE, sim::Direction::Get);
    EXPECT_EQ(Recognize(cam), c.status) << c.failingReads;
    // Register reads during this recognition: the plain 5304 recognition's four plus the
    // override's own.
    EXPECT_EQ(cam.camera->RequestCount(xu::XU_ISP_REGISTER_VALUE, sim::Direction::Get) - before, 4u + c.variantReads)
        << c.failingReads;
    EXPECT_EQ(cam.ext.ChipCode, 'q') << c.failingReads;
    EXPECT_EQ(cam.ext.ChipSubCode, c.sub) << c.failingReads;
  }
}

}  // namespace
}  // namespace zarvex
