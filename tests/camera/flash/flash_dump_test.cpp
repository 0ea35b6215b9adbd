// Dumps on the bench: the whole flash with each transfer block and the 64-byte fallback, the
// 64 KiB minimum, the code-memory dump of CoreFamAF going on over failed blocks, the camera-
// level erase of one sector, and the sub-version each family keeps in flash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/flash/code_bank.h"
#include "support/engine_bench_fixture.h"

namespace zarvex::test {
namespace {

class FlashDumpTest : public EngineBenchTest {};

struct DumpCase {
  const char* chip;
  std::string extra;
  size_t addressSets;   // control 14
  size_t blockReads;    // gets of the data control (15, or 22 in the fallback)
  uint32_t selector;
};

TEST_F(FlashDumpTest, WholeFlashByEachTransferBlock) {
  const DumpCase cases[] = {
      {"5304", "", 64, 64, 15},                                  // 1024-byte blocks: an address each
      {"5306", "", 1, 16, 15},                                   // 4096: one address, then auto-advance
      {"5304", R"(, "controls": {"15": 0})", 1024, 1024, 22},    // no bulk control: 64-byte reads
  };
  for (const DumpCase& c : cases) {
    OpenEngine(CameraJson(c.chip, 1, c.extra));  // a 64 KiB part
    SetFlash(0, PatternImage(0x10000, 3));
    ClearRequests();
    std::vector<uint8_t> out(0x10000, 0);
    ASSERT_EQ(Engine().Upload_FW(out.data(), 1, 0x10000, nullptr), 0) << c.chip << c.extra;
    EXPECT_TRUE(out == PatternImage(0x10000, 3)) << c.chip << c.extra;
    const auto log = TakeRequests();
    EXPECT_EQ(CountRequests(log, 14, sim::Direction::Set), c.addressSets) << c.chip << c.extra;
    EXPECT_EQ(CountRequests(log, c.selector, sim::Direction::Get), c.blockReads) << c.chip << c.extra;
  }
}

// A small size still dumps 64 KiB, except through code memory, which reads just the size.
TEST_F(FlashDumpTest, SmallSizeStillReadsSixtyFourKiBExceptThroughCodeMemory) {
  for (const char* chip : {"5306", "5305"}) {
    OpenEngine(CameraJson(chip, 17));
    std::vector<uint8_t> out(0x10000, 0);
    ClearRequests();
    ASSERT_EQ(Engine().Upload_FW(out.data(), 17, 4096, nullptr), 0);
    const auto log = TakeRequests();
    const size_t bytes = std::string(chip) == "5305" ? 4096 * CountRequests(log, 23, sim::Direction::Get)
                                                     : 4096 * CountRequests(log, 15, sim::Direction::Get);
    EXPECT_EQ(bytes, std::string(chip) == "5305" ? 4096u : 0x10000u) << chip;
  }
}

// The dump goes on over a failed block, and the first failure is what it answers.
TEST_F(FlashDumpTest, CodeMemoryDumpAnswersTheFirstFailure) {
  OpenEngine(CameraJson("5305", 17,
                        R"(, "faults": [{"selector": 23, "direction": "get", "nth": 2, "status": "fail"},
                                        {"selector": 23, "direction": "get", "nth": 3, "status": "stall"}])"));
  // The rules count apart: the second block fails, then the fourth (the last) stalls.
  SetFlash(0, PatternImage(0x4000, 5));
  std::vector<uint8_t> out(0x4000, 0);
  EXPECT_EQ(Engine().Upload_FW(out.data(), 17, 0x4000, nullptr), status::kFail);
  const std::vector<uint8_t> image = PatternImage(0x4000, 5);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x1000, out.begin()));
  EXPECT_TRUE(std::equal(image.begin() + 0x2000, image.begin() + 0x3000, out.begin() + 0x2000));
}

// Parts above 64 KiB keep their upper half apart in a code-memory dump.
TEST_F(FlashDumpTest, CodeMemoryDumpAddressesBeyondSixtyFourKiB) {
  OpenEngine(CameraJson("5305", 17));  // 128 KiB
  SetFlash(0, PatternImage(0x20000, 6));
  std::vector<uint8_t> out(0x20000, 0);
  ASSERT_EQ(Engine().Upload_FW(out.data(), 17, 0x20000, nullptr), 0);
  EXPECT_TRUE(out == PatternImage(0x20000, 6));
}

TEST_F(FlashDumpTest, SingleSectorEraseCountsFromTheRunningCodeBank) {
  OpenEngine(CameraJson("5307", 17, R"(, "registers": {"0x20D9": 128})"));
  EnableIsp();
  SetFlash(0, PatternImage(0x10000, 4));
  ClearRequests();
  ASSERT_EQ(Engine().Erase_Sector(0, 17), 0);
  EXPECT_EQ(AddressesSet(TakeRequests(), 13), std::vector<uint32_t>{0x8000});
  EXPECT_EQ(Flash(0x8000, 4096), std::vector<uint8_t>(4096, 0xFF));
}

struct SubVersionCase {
  const char* chip;
  std::string extra;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> flash;
  Status expected;
  uint8_t high, low;
};

TEST_F(FlashDumpTest, SubVersionWhereEachFamilyKeepsIt) {
  const std::vector<uint8_t> header = {0x89, 0x1A, 0, 0, 0x12, 0x00};  // table at 0x1200
  const SubVersionCase cases[] = {
      {"5304", "", {{0, header}, {0x11FE, {0x31, 0x07}}}, 0, 0x31, 0x07},
      {"5306", "", {{0, header}, {0x11FC, {0x31, 0x08}}}, 0, 0x31, 0x08},
      {"5304", "", {{0, {0x12, 0x34}}}, 1, 0, 0},
      {"5307", "", {{0x2092, {0x30, 0x91}}}, 0, 0x30, 0x91},
      {"5307", R"(, "registers": {"0x20D9": 128})", {{0xA092, {0x31, 0x01}}}, 0, 0x31, 0x01},
      {"5307", R"(, "controls": {"27": 0})", {{0x2092, {0x30, 0x92}}}, 0, 0x30, 0x92},
      {"5310", "", {{0x92, {0x30, 0x93}}}, 0, 0x30, 0x93},
      {"5305", "", {}, status::kNotImplemented, 0, 0},
  };
  for (const SubVersionCase& c : cases) {
    OpenEngine(CameraJson(c.chip, 17, c.extra));
    for (const auto& [address, bytes] : c.flash) SetFlash(address, bytes);
    uint8_t out[4] = {};
    EXPECT_EQ(Engine().GetSubVersion(out), c.expected) << c.chip << c.extra;
    EXPECT_EQ(out[0], c.high) << c.chip << c.extra;
    EXPECT_EQ(out[1], c.low) << c.chip << c.extra;
  }
}

struct CustomSectorCase {
  std::string extra;
  uint32_t marker;  // where "KRIV" is written
  Status expected;
  uint32_t address;
};

TEST_F(FlashDumpTest, CodeBankCustomSectorIsTheRunningBanksOwn) {
  const CustomSectorCase cases[] = {
      {"", 0x2000, 0, 0x2000},
      {R"(, "registers": {"0x20D9": 128})", 0xA000, 0, 0xA000},
      {R"(, "registers": {"0x20D9": 128})", 0x2000, status::kNotImplemented, 0},
  };
  for (const CustomSectorCase& c : cases) {
    OpenEngine(CameraJson("5307", 17, c.extra));
    SetFlash(c.marker, {'K', 'R', 'I', 'V'});
    uint32_t address = 0x1234;
    EXPECT_EQ(GetDeviceCustomSector_FamD(Engine(), &address), c.expected) << c.extra;
    EXPECT_EQ(address, c.address) << c.extra;
  }
}

}  // namespace
}  // namespace zarvex::test
