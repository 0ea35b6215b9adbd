// Flash identification end to end on bench cameras: each family's read method, the extension
// files for answers the table lacks, size and name lookups, and the instruction-set upload.
#include <gtest/gtest.h>

#include <vector>

#include "camera/chip/chip_recognition.h"
#include "camera/flash/flash_command_set.h"
#include "camera/flash/flash_identification.h"
#include "camera/base/spi_chip_select.h"
#include "support/flash_ident_bench.h"
#include "support/flash_ident_support.h"

namespace zarvex {
namespace {

using testing::BenchCamera;
using testing::BenchPart;
using testing::FlashDescription;
using testing::UnlistedPart;

class FlashIdentBench : public ::testing::Test {
 protected:
  void TearDown() override { RestoreBuiltInFlashCommandSets(); }
  // Recognises the chip first, as the camera open does: it sets the chip-select level.
  static void Open(BenchCamera& cam) {
    ASSERT_TRUE(cam.bound);
    const auto& p = cam.Preset();
    ASSERT_EQ(RecognizeChip(cam.context, cam.Ic(), p.vid, p.pid, p.bcdDevice), 0);
  }
  testing::ProgramDirFixture dir_;
};

TEST_F(FlashIdentBench, EachReadMethodIdentifiesThePartsItCanReach) {
  struct Case {
    const char* chip;
    FlashIdMethod method;
    uint8_t part;
    uint8_t type;  // 0: not identified, result 1
  } cases[] = {
      {"5304", FlashIdMethod::kExtensionUnit, 17, 17},
      {"5302", FlashIdMethod::kRegisterEngine, 17, 17},
      {"5307", FlashIdMethod::kSpiMaster, 17, 17},
      {"5310", FlashIdMethod::kSpiMaster, 61, 61},
      // SST answers only 0x90: the register engine takes the FF FF FF of 0x9F and goes on...
      {"5302", FlashIdMethod::kRegisterEngine, 64, 64},
      {"5305", FlashIdMethod::kRegisterEngine, 64, 64},
      // ...while the extension unit rejects it and ends the identification.
      {"5304", FlashIdMethod::kExtensionUnit, 64, 0},
      {"5302", FlashIdMethod::kRegisterEngine, 67, 67},  // 0xAB only
      {"5307", FlashIdMethod::kSpiMaster, 1, 1},         // 0x90 only, sent with its address bytes
      {"older-6x", FlashIdMethod::kExtensionUnit, 65, 65},
  };
  for (const Case& c : cases) {
    BenchCamera cam(c.chip, BenchPart(c.part));
    Open(cam);
    FlashIdState owner;
    FlashIdState state{{}, {}, &owner};
    uint8_t type = 0xEE;
    const Status s = IdentifyFlashType(cam.context, state, c.method, "CoreFamX::Get_FlashType", &type);
    EXPECT_EQ(type, c.type) << c.chip << " part " << int(c.part);
    EXPECT_EQ(s, c.type ? 0 : 1) << c.chip << " part " << int(c.part);
    EXPECT_EQ(owner.heldAnswer, state.heldAnswer);
  }
  EXPECT_TRUE(dir_.Logged("=====  IN CoreFamX::Get_FlashType"));
  EXPECT_TRUE(dir_.Logged("===== OUT CoreFamX::Get_FlashType"));
}

TEST_F(FlashIdentBench, TheRegisterEngineSelectsThePartAtTheChipsOwnLevel) {
  BenchCamera cam("older-9x", BenchPart(17));  // chip select asserted by 2
  Open(cam);
  cam.camera->Disconnect();  // a fresh power-up: the engine starts with the part released
  cam.camera->Reconnect();
  FlashIdAnswer answer{};
  ASSERT_EQ(ReadFlashIdByRegisterEngine(cam.context, &answer, 0x9F), 0);
  EXPECT_EQ(answer, (FlashIdAnswer{0xEF, 0x30, 0x11}));
  SetSpiChipSelectLevel(0);  // the wrong level never selects the part
  ASSERT_EQ(ReadFlashIdByRegisterEngine(cam.context, &answer, 0x9F), 0);
  EXPECT_NE(answer, (FlashIdAnswer{0xEF, 0x30, 0x11}));
}

// A part left in the middle of a byte-programming sequence ignores every instruction but the
// next program byte and write disable; the engine's write disable reaches the part and ends it.
TEST_F(FlashIdentBench, TheRegisterEngineEndsAnUnfinishedByteProgramBeforeIdentifying) {
  BenchCamera cam("5302", BenchPart(64));
  Open(cam);
  sim::SpiFlash& part = cam.camera->Flash();
  for (const std::vector<uint8_t>& instruction : {std::vector<uint8_t>{0x06}, {0xAF, 0x00, 0x10, 0x00, 0x5A}}) {
    part.Select();
    for (uint8_t b : instruction) part.Exchange(b);
    part.Deselect();
  }
  FlashIdAnswer answer{};
  ASSERT_EQ(ReadFlashIdByRegisterEngine(cam.context, &answer, 0x90), 0);
  EXPECT_EQ(answer, (FlashIdAnswer{0xBF, 0x48, 0xBF}));
}

TEST_F(FlashIdentBench, SharedReadFallsBackByIdentifier) {
  struct Case {
    const char* chip;
    uint8_t part;
    Status status;
    FlashIdAnswer answer;
  } cases[] = {
      {"5304", 17, 0, {0xEF, 0x30, 0x11}},   // extension unit
      {"5307", 17, 0, {0xEF, 0x30, 0x11}},   // no identification slot: SPI master (0x0E)
      {"5302", 64, 0, {0xBF, 0x48, 0xBF}},   // register engine: 9F and AB give FF, 90 answers
      // Chips of these identifiers never fall back from the extension unit.
      {"5303", 64, 21, flash_id::kNotIdentified},
      {"5304", 64, 21, flash_id::kNotIdentified},
      {"5306", 64, 21, flash_id::kNotIdentified},
  };
  for (const Case& c : cases) {
    BenchCamera cam(c.chip, BenchPart(c.part));
    Open(cam);
    FlashIdAnswer answer{};
    EXPECT_EQ(ReadSF_ID(cam.context, &answer), c.status) << c.chip;
    EXPECT_EQ(answer, c.answer) << c.chip;
  }
}

TEST_F(FlashIdentBench, SizeAndNameOfTableTypes) {
  BenchCamera cam("5304", BenchPart(17));
  FlashIdState state;
  uint32_t size = 0;
  char name[kFlashNameCapacity] = {};
  EXPECT_EQ(GetFlashSizeAndName(cam.context, state, 17, &size, name), 0);
  EXPECT_EQ(size, 0x20000u);
  EXPECT_STREQ(name, "W25X10CL");
  for (int type : {33, 76, 255}) {
    size = 0;
    EXPECT_EQ(GetFlashSizeAndName(cam.context, state, type, &size, name), static_cast<Status>(0x80004002));
    EXPECT_EQ(size, 0x20000u);
    EXPECT_STREQ(name, "UNDEFINED");
  }
  core noDevice;
  EXPECT_EQ(GetFlashSizeAndName(noDevice, state, 17, &size, name), static_cast<Status>(0x80004003));
}

TEST_F(FlashIdentBench, AnUnlistedPartIsDescribedByASealedExtensionFile) {
  BenchCamera cam("5304", UnlistedPart(0xC8, 0x40, 0x16, 0x400000));
  Open(cam);
  FlashIdState owner;
  FlashIdState state{{}, {}, &owner};
  uint8_t type = 0;
  uint32_t size = 0;
  char name[kFlashNameCapacity] = {};

  // Without a description the part stays unknown, and so do its size and name.
  EXPECT_EQ(IdentifyFlashType(cam.context, state, FlashIdMethod::kExtensionUnit, "CoreFamF::Get_FlashType", &type), 1);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(GetFlashSizeAndName(cam.context, state, 0, &size, name), static_cast<Status>(0x80004001));
  EXPECT_EQ(size, 0x20000u);

  dir_.Extension("gd4m.dat", FlashDescription("GD-4M test part", "C8", "40", "16", "400000", "20"));
  FlashIdState fresh{{}, {}, &owner};
  ASSERT_EQ(IdentifyFlashType(cam.context, fresh, FlashIdMethod::kExtensionUnit, "CoreFamF::Get_FlashType", &type), 0);
  EXPECT_EQ(type, 75);
  EXPECT_EQ(owner.extensionList, fresh.extensionList);  // the camera state gets a copy
  ASSERT_EQ(GetFlashSizeAndName(cam.context, fresh, 75, &size, name), 0);
  EXPECT_EQ(size, 0x400000u);
  EXPECT_STREQ(name, "*GD-4M test part");
}

TEST_F(FlashIdentBench, ExtensionPartsUploadTheirOwnInstructions) {
  std::string text = FlashDescription("Odd erase part", "C8", "40", "16", "400000", "D7");
  text.replace(text.find("BLOCK_ERASE=D8"), 14, "BLOCK_ERASE=52");
  text.replace(text.find("PP32=00"), 7, "PP32=01");
  text.replace(text.find("\r\nREAD=03"), 9, "\r\nREAD=13");  // never taken: reads stay 0x03
  dir_.Extension("odd.dat", text);
  BenchCamera cam("5304", UnlistedPart(0xC8, 0x40, 0x16, 0x400000));
  Open(cam);
  FlashIdState state;
  uint8_t type = 0;
  ASSERT_EQ(IdentifyFlashType(cam.context, state, FlashIdMethod::kExtensionUnit, "CoreFamF::Get_FlashType", &type), 0);
  ASSERT_EQ(type, 75);

  ASSERT_EQ(UpdateFlashCommand(cam.context, state, 75, nullptr), 0);
  const sim::CommandSet& uploaded = cam.camera->Controller().Table();
  EXPECT_EQ(uploaded[sim::kRead], 0x03);
  EXPECT_EQ(uploaded[sim::kSectorErase], 0xD7);
  EXPECT_EQ(uploaded[sim::kBlockErase], 0x52);
  EXPECT_EQ(uploaded[sim::kProgramMode], 0x01);
  EXPECT_EQ(BuiltInFlashCommandSet(10)[FlashCommandSet::kSectorErase], 0xD7);
  EXPECT_TRUE(dir_.Logged("Update flash command"));
  EXPECT_TRUE(dir_.Logged("Update special command for SST"));
  EXPECT_TRUE(dir_.Logged("Get XU 0x0F length"));

  // A table part uploads its class's set.
  ASSERT_EQ(UpdateFlashCommand(cam.context, state, 65, nullptr), 0);
  EXPECT_EQ(cam.camera->Controller().Table()[sim::kSectorErase], 0xD7);  // class 2
  EXPECT_EQ(cam.camera->Controller().Table()[sim::kProgramMode], 0x00);
  // The extension part's instructions do not leak into the class-0 parts of the table.
  ASSERT_EQ(UpdateFlashCommand(cam.context, state, 17, nullptr), 0);
  EXPECT_EQ(cam.camera->Controller().Table()[sim::kSectorErase], 0x20);
  EXPECT_EQ(cam.camera->Controller().Table()[sim::kBlockErase], 0xD8);
}

TEST_F(FlashIdentBench, ExtensionUploadRefusesAnUnmatchedOrUnsetRecord) {
  BenchCamera cam("5304", UnlistedPart(0xC8, 0x40, 0x16, 0x400000));
  Open(cam);
  FlashIdState state;
  state.heldAnswer = {0xC8, 0x40, 0x16};
  EXPECT_EQ(UpdateFlashCommand(cam.context, state, 75, nullptr), static_cast<Status>(0x80004001));  // no files
  ExtensionList none;
  EXPECT_EQ(UpdateFlashCommand(cam.context, state, 75, &none), static_cast<Status>(0x80004001));

  // A file without CUSTOM_FLASH matches only the not-identified marker, and is still refused.
  std::string draft = FlashDescription("Draft", "C8", "40", "16", "400000");
  draft.replace(draft.find("CUSTOM_FLASH=1"), 14, "CUSTOM_FLASH=0");
  dir_.Extension("draft.dat", draft);
  state.heldAnswer = flash_id::kNotIdentified;
  EXPECT_EQ(UpdateFlashCommand(cam.context, state, 75, nullptr), 87);
  EXPECT_EQ(BuiltInFlashCommandSet(0)[FlashCommandSet::kSectorErase], 0x20);
}

}  // namespace
}  // namespace zarvex
