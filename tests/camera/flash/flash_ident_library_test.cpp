// Flash identification as the library does it on bench cameras: every part of the table under
// every read method that can see it, the not-identified marker, the order of the commands both
// readers send, and the fallback of identifier 0x0F to the SPI master.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/chip/chip_recognition.h"
#include "camera/flash/family_traits.h"
#include "camera/flash/flash_command_set.h"
#include "camera/flash/flash_identification.h"
#include "camera/flash/flash_parts.h"
#include "camera/base/spi_chip_select.h"
#include "support/flash_ident_bench.h"
#include "support/flash_ident_support.h"
#include "support/flash_ident_wire.h"

namespace zarvex {
namespace {

using testing::BenchCamera;
using testing::BenchPart;
using testing::SpiCommandsSeen;
using Commands = std::vector<std::string>;

// A recognised bench camera and the identification of the family the library picks for it.
struct Opened {
  Opened(const std::string& chip, const sim::FlashPartInfo& part) : cam(chip, part) {
    const auto& p = cam.Preset();
    ok = cam.bound && RecognizeChip(cam.context, cam.Ic(), p.vid, p.pid, p.bcdDevice) == 0;
  }
  // The family engine's Get_FlashType.
  Status GetFlashType(uint8_t* type) {
    const FamilyTraits& family = TraitsOf(FamilyForChip(cam.ext.ChipCode));
    return IdentifyFlashType(cam.context, state, family.flashIdMethod, family.getFlashType, type);
  }
  Commands Seen() {
    Commands seen = SpiCommandsSeen(cam.camera->RequestLog(), SpiChipSelectLevel());
    cam.camera->ClearRequestLog();
    return seen;
  }
  BenchCamera cam;
  FlashIdState state;
  bool ok = false;
};

sim::IdAnswer Answer(uint8_t a, uint8_t b, uint8_t c) { return {true, {a, b, c}}; }

bool HasBlankByte(const sim::IdAnswer& a) {
  for (uint8_t b : a.bytes)
    if (b == 0x00 || b == 0xFF) return true;
  return false;
}

class FlashIdentLibrary : public ::testing::Test {
 protected:
  void TearDown() override { RestoreBuiltInFlashCommandSets(); }
  testing::ProgramDirFixture dir_;
};

// The bench decides what each part answers. The identification slot rejects an answer holding
// a 00 or FF byte, so it sees only parts whose 0x9F answer is clean; the byte engine and the
// SPI master see every part that answers anything. A part no method sees is never named.
TEST_F(FlashIdentLibrary, EveryTablePartIsNamedByEveryReadMethodThatSeesIt) {
  struct Chip {
    const char* name;
    bool slotOnly;
  } chips[] = {{"5304", true}, {"5306", true}, {"5302", false}, {"5305", false}, {"5307", false}, {"5310", false}};
  for (const FlashPart& host : FlashParts()) {
    const sim::FlashPartInfo bench = BenchPart(host.type);
    const bool answers = bench.jedec.present || bench.manufacturerDevice.present || bench.signature.present;
    const bool cleanJedec = bench.jedec.present && !HasBlankByte(bench.jedec);
    for (const Chip& chip : chips) {
      Opened cam(chip.name, bench);
      ASSERT_TRUE(cam.ok) << chip.name;
      const bool seen = chip.slotOnly ? cleanJedec : answers;
      uint8_t type = 0xEE;
      const Status s = cam.GetFlashType(&type);
      EXPECT_EQ(type, seen ? host.type : 0) << bench.name << " on " << chip.name;
      EXPECT_EQ(s, seen ? 0 : 1) << bench.name << " on " << chip.name;
      if (!seen || type != host.type) continue;
      uint32_t size = 0;
      char name[kFlashNameCapacity] = {};
      GetFlashSizeAndName(cam.cam.context, cam.state, type, &size, name);
      EXPECT_EQ(std::string(name), bench.name) << chip.name;
      EXPECT_EQ(size, bench.size) << bench.name;
    }
  }
}

TEST_F(FlashIdentLibrary, TheNotIdentifiedMarkerAnswerIsAnExtensionPart) {
  // Without any extension file the marker still names an extension part.
  Opened cam("5304", testing::UnlistedPart(0x30, 0x64, 0x78, 0x20000));
  ASSERT_TRUE(cam.ok);
  uint8_t type = 0;
  EXPECT_EQ(cam.GetFlashType(&type), 0);
  EXPECT_EQ(type, 75);
  EXPECT_EQ(cam.state.heldAnswer, flash_id::kNotIdentified);
}

// A part that answers every command with bytes the table does not know, so every command is sent.
sim::FlashPartInfo UnknownToEveryCommand() {
  sim::FlashPartInfo part = testing::UnlistedPart(0xC8, 0x40, 0x16, 0x20000);
  part.manufacturerDevice = Answer(0xC8, 0x15, 0xC8);
  part.signature = Answer(0x15, 0x15, 0x15);
  return part;
}

TEST_F(FlashIdentLibrary, TheFamilyReadSendsJedecThenManufacturerThenSignature) {
  struct Case {
    const char* chip;
    Commands sent;
  } cases[] = {
      {"5304", {"slot 9F", "slot 90", "slot AB"}},
      {"5302", {"engine 04", "engine 9F", "engine 04", "engine 90", "engine 04", "engine AB"}},
      // The SPI master answers with the first good reply whatever the command asked for.
      {"5307", {"master 9F", "master 9F", "master 9F"}},
  };
  for (const Case& c : cases) {
    Opened cam(c.chip, UnknownToEveryCommand());
    ASSERT_TRUE(cam.ok);
    cam.cam.camera->EnableRequestLog(true);
    uint8_t type = 0xEE;
    EXPECT_EQ(cam.GetFlashType(&type), 1) << c.chip;
    EXPECT_EQ(type, 0) << c.chip;
    EXPECT_EQ(cam.Seen(), c.sent) << c.chip;
  }
}

TEST_F(FlashIdentLibrary, TheSharedReadSendsJedecThenSignatureThenManufacturer) {
  {  // 5302: the slot is tried first for each command, then the byte engine; no part answers
    Opened cam("5302", BenchPart(9));
    ASSERT_TRUE(cam.ok);
    cam.cam.camera->EnableRequestLog(true);
    FlashIdAnswer answer{};
    EXPECT_EQ(ReadSF_ID(cam.cam.context, &answer), 0);
    EXPECT_EQ(answer, (FlashIdAnswer{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(cam.Seen(), (Commands{"slot 9F", "engine 04", "engine 9F", "slot AB", "engine 04", "engine AB",
                                    "slot 90", "engine 04", "engine 90"}));
  }
  {  // The first clean answer ends the read.
    sim::FlashPartInfo part = BenchPart(9);
    part.signature = Answer(0x9D, 0x7B, 0x7F);
    Opened cam("older-6x", part);
    ASSERT_TRUE(cam.ok);
    cam.cam.camera->EnableRequestLog(true);
    FlashIdAnswer answer{};
    EXPECT_EQ(ReadSF_ID(cam.cam.context, &answer), 0);
    EXPECT_EQ(answer, (FlashIdAnswer{0x9D, 0x7B, 0x7F}));
    EXPECT_EQ(cam.Seen(), (Commands{"slot 9F", "engine 04", "engine 9F", "slot AB"}));
  }
}

TEST_F(FlashIdentLibrary, IdentifierOFFallsBackToTheSpiMaster) {
  // Odd identifiers otherwise use the byte engine, which this chip also has.
  Opened cam("5307", BenchPart(17));
  ASSERT_TRUE(cam.ok);
  cam.cam.camera->SetRegister(0x20FF, 0x0F);
  cam.cam.camera->EnableRequestLog(true);
  FlashIdAnswer answer{};
  EXPECT_EQ(ReadSF_ID(cam.cam.context, &answer), 0);
  EXPECT_EQ(answer, (FlashIdAnswer{0xEF, 0x30, 0x11}));
  EXPECT_EQ(cam.Seen(), (Commands{"slot 9F", "master 9F"}));
}

}  // namespace
}  // namespace zarvex
