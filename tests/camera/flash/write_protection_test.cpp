// Write protection on the bench: a block-protected part ignores erase and program until the
// family's unlock clears its status register (enabled by EWSR on the part that has it, WREN on
// the others); SRWD with WP# low keeps the status register until the pin is driven high; and
// the pin check by the firmware's tags and each family's pin bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

class WriteProtectionTest : public EngineBenchTest {
 protected:
  // Whether a sector write reaches the flash.
  bool SectorWrites(uint8_t type) {
    const std::vector<uint8_t> data = PatternImage(4096, 9);
    std::vector<uint8_t> image(0x2000, 0xFF);
    std::copy(data.begin(), data.end(), image.begin() + 0x1000);
    EXPECT_EQ(context_.BasicDownloadSF(image, type, 0x1000, 0x2000, nullptr, nullptr, nullptr), 0);
    return Flash(0x1000, 4096) == data;
  }
  uint8_t FlashStatus() {
    return WithCamera([](sim::SimCamera& c) { return c.Flash().Status(); });
  }
};

struct UnlockCase {
  const char* chip;
  int flashType;  // 64: the SST part, whose status write needs EWSR; the others need WREN
  const char* status;
};

TEST_F(WriteProtectionTest, ProtectedPartIsRefusedUntilTheFamilyUnlocksIt) {
  const UnlockCase cases[] = {
      {"5302", 64, "0x1C"}, {"5302", 1, "0x1C"},  {"5305", 64, "0x0C"}, {"5305", 17, "0x04"},
      {"5307", 64, "0x1C"}, {"5307", 1, "0x1C"},  {"5310", 2, "0x1C"},  {"5310", 64, "0x08"},
  };
  for (const UnlockCase& c : cases) {
    OpenEngine(CameraJson(c.chip, std::string(R"({"part": )") + std::to_string(c.flashType) + R"(, "status": ")" +
                                      c.status + R"("})"));
    const auto type = static_cast<uint8_t>(c.flashType);
    EXPECT_FALSE(SectorWrites(type)) << c.chip << " type " << c.flashType;
    EXPECT_EQ(Engine().Flash_Unlock(type), 0) << c.chip << " type " << c.flashType;
    EXPECT_EQ(FlashStatus() & 0x9C, 0) << c.chip << " type " << c.flashType;
    EXPECT_TRUE(SectorWrites(type)) << c.chip << " type " << c.flashType;
  }
}

TEST_F(WriteProtectionTest, BaseUnlockUsesTheRegisterEngineOnEveryChip) {
  for (int type : {64, 1}) {
    OpenEngine(CameraJson("5304", std::string(R"({"part": )") + std::to_string(type) + R"(, "status": "0x1C"})"));
    EXPECT_EQ(Engine().Flash_Unlock_Base(static_cast<uint8_t>(type)), 0);
    EXPECT_EQ(FlashStatus(), 0) << type;
  }
}

// SRWD with WP# low holds the status register: the unlock changes nothing until the pin is
// driven high, and a pin strapped low cannot be driven.
TEST_F(WriteProtectionTest, StatusWriteDisableHoldsUntilThePinGoesHigh) {
  for (const char* level : {"low", "strapped-low"}) {
    OpenEngine(CameraJson("5307", std::string(R"({"part": 17, "status": "0x9C", "writeProtect": ")") + level + "\"}"));
    Engine().Flash_Unlock(17);
    EXPECT_EQ(FlashStatus(), 0x9C) << level;
    ASSERT_EQ(Engine().DriveWriteProtectPinHigh(), 0);
    Engine().Flash_Unlock(17);
    EXPECT_EQ(FlashStatus(), std::string(level) == "low" ? 0 : 0x9C) << level;
  }
}

TEST_F(WriteProtectionTest, FamiliesWithoutUnlockSkipIt) {
  OpenEngine(CameraJson("5304", R"({"part": 17, "status": "0x1C"})"));
  ClearRequests();
  LogCapture log;
  EXPECT_EQ(Engine().Flash_Unlock(17), 0);
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_TRUE(log.Logged("This ASIC not support this feature, skip"));
}

struct PinCase {
  const char* chip;
  const char* tags;
  const char* pin;
  Status expected;
};

TEST_F(WriteProtectionTest, PinCheckFollowsTheTagsAndTheFamilysPin) {
  const PinCase cases[] = {
      {"5304", "[]", "low", 0},           {"5304", R"(["FWPO"])", "low", 1}, {"5304", R"(["FWPO"])", "high", 0},
      {"5308", R"(["FWPO"])", "low", 1},  {"5307", R"(["FWPO"])", "low", 1}, {"5310", R"(["FWPO"])", "low", 1},
      {"5302", R"(["FWPO"])", "low", 0},  {"5309", R"(["FWPO"])", "low", 0},
      {"5310", R"(["FWPO", "DELL"])", "low", 0},
  };
  for (const PinCase& c : cases) {
    OpenEngine(CameraJson(c.chip, std::string(R"({"part": 17, "writeProtect": ")") + c.pin + "\"}",
                          std::string(R"(, "firmwareTags": )") + c.tags));
    LogCapture log;
    EXPECT_EQ(Engine().CheckWriteProtected(), c.expected) << c.chip << " " << c.tags << " " << c.pin;
    const bool driven = log.Logged("ZARE #WP");
    EXPECT_EQ(driven, std::string(c.tags).find("DELL") != std::string::npos) << c.chip;
    // The customer tag leaves the pin to the host, which drives it high.
    if (driven) {
      EXPECT_TRUE(WithCamera([](sim::SimCamera& cam) { return cam.Flash().WriteProtectPin(); }));
    }
  }
}

TEST_F(WriteProtectionTest, CodeSlotChipsBootRomIsNeverProtected) {
  OpenEngine(CameraJson("5310", R"({"part": 17, "writeProtect": "low"})", R"(, "firmwareTags": ["FWPO"])"));
  context_.Device().VID = 0x3C71;
  context_.Device().PID = 0x0B19;
  context_.Device().REV = 0x0100;
  EXPECT_EQ(Engine().CheckWriteProtected(), 0);
  context_.Device().REV = 0x0101;
  EXPECT_EQ(Engine().CheckWriteProtected(), 1);
}

TEST_F(WriteProtectionTest, StateShowsTagsPinAndStatusWhereReadable) {
  OpenEngine(CameraJson("5307", R"({"part": 17, "status": "0x9C", "writeProtect": "low"})",
                        R"(, "firmwareTags": ["FWPO"])"));
  WriteProtectState state;
  ASSERT_EQ(Engine().GetWriteProtectState(&state), 0);
  EXPECT_TRUE(state.optionTag);
  EXPECT_EQ(state.pinBit, 3);
  EXPECT_FALSE(state.pinHigh);
  ASSERT_TRUE(state.statusReadable);
  EXPECT_EQ(state.BlockProtect(), 7);
  EXPECT_TRUE(state.StatusWriteDisable());

  OpenEngine(CameraJson("5304", 17));
  ASSERT_EQ(Engine().GetWriteProtectState(&state), 0);
  EXPECT_FALSE(state.statusReadable);
  EXPECT_EQ(state.pinBit, 2);
  EXPECT_TRUE(state.pinHigh);
}

}  // namespace
}  // namespace zarvex::test
