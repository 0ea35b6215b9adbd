// The sector engine on the bench: the range erase (top down, behind a destroyed signature, with
// its progress values and log lines), where each family's signature lies, the single-sector
// write and read, and the flash-type check that comes before any request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/engine_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

std::vector<int> g_progress;
void RecordProgress(int value) { g_progress.push_back(value); }

std::vector<uint32_t> ErasedSectors(const std::vector<sim::RequestRecord>& log) {
  std::vector<uint32_t> sectors;
  for (uint32_t address : AddressesSet(log, 13)) sectors.push_back(address / 4096);
  return sectors;
}

class SectorEngineTest : public EngineBenchTest {};

struct RangeCase {
  uint32_t first, end;
  std::vector<uint32_t> erased;
  std::vector<int> progress;
  std::vector<std::string> lines;
};

TEST_F(SectorEngineTest, RangeEraseGoesTopDownWithItsProgressAndLines) {
  std::vector<int> hundred;
  for (int n = 0; n < 100; ++n) hundred.push_back((5 + n) / 21);
  const RangeCase cases[] = {
      {0, 0, {}, {}, {}},
      {0, 3, {2, 1, 0}, {5, 6, 7}, {"Erasing:1/3", "Erasing:2/3", "Erasing:3/3"}},
      {2, 4, {3, 2}, {5, 6}, {"Erasing:1/4", "Erasing:2/4"}},
  };
  for (const RangeCase& c : cases) {
    OpenEngine(CameraJson("5306", R"({"part": 31})"));  // 2 MiB, room for 100 sectors
    LogCapture log;
    g_progress.clear();
    ASSERT_EQ(Engine().SectorEraseRange(c.first, c.end, &RecordProgress), 0) << c.end;
    EXPECT_EQ(ErasedSectors(TakeRequests()), c.erased) << c.end;
    EXPECT_EQ(g_progress, c.progress) << c.end;
    std::vector<std::string> erasing;
    for (const std::string& l : log.lines())
      if (l.find("Erasing:") != std::string::npos) erasing.push_back(l.substr(l.find("] ") + 2, l.find("\r") - l.find("] ") - 2));
    EXPECT_EQ(erasing, c.lines);
  }
  g_progress.clear();
  ASSERT_EQ(Engine().SectorEraseRange(0, 100, &RecordProgress), 0);
  EXPECT_EQ(g_progress, hundred);
  EXPECT_EQ(ErasedSectors(TakeRequests()).front(), 99u);
}

// The signature is destroyed before the first erase; sectors outside the range keep the rest.
TEST_F(SectorEngineTest, SignatureGoesBeforeAnyErase) {
  OpenEngine(CameraJson("5306", 17));
  const std::vector<uint8_t> image = PatternImage(0x4000, 7);
  SetFlash(0, image);
  ClearRequests();
  ASSERT_EQ(Engine().SectorEraseRange(1, 4, nullptr), 0);
  const auto log = TakeRequests();
  size_t program = log.size(), erase = log.size();
  for (size_t i = log.size(); i-- > 0;) {
    if (log[i].selector == 22 && log[i].direction == sim::Direction::Set) program = i;
    if (log[i].selector == 13) erase = i;
  }
  EXPECT_LT(program, erase);
  std::vector<uint8_t> expected(image.begin(), image.begin() + 4096);
  expected[0] = expected[1] = 0;
  EXPECT_EQ(Flash(0, 4096), expected);
  EXPECT_EQ(Flash(4096, 4), std::vector<uint8_t>(4, 0xFF));
}

TEST_F(SectorEngineTest, FlashAccessAlreadyOnIsNotSwitchedAgain) {
  OpenEngine(CameraJson("5306", 17));
  EnableIsp();
  ClearRequests();
  LogCapture log;
  ASSERT_EQ(Engine().SectorEraseRange(0, 1, nullptr), 0);
  EXPECT_EQ(CountRequests(TakeRequests(), 9, sim::Direction::Set), 0u);
  EXPECT_TRUE(log.Logged("already enabled."));
}

struct SignatureCase {
  const char* chip;
  std::string extra;
  uint32_t address;
};

// Where each family keeps the signature a range erase destroys first.
TEST_F(SectorEngineTest, SignaturePlacePerFamily) {
  const SignatureCase cases[] = {
      {"5306", "", 0},
      {"5310", "", 0x100},
      {"5307", "", 0x100},
      {"5307", R"(, "registers": {"0x20D9": 128})", 0x8100},
      {"5309", "", 0},
  };
  for (const SignatureCase& c : cases) {
    OpenEngine(CameraJson(c.chip, 17, c.extra));
    SetFlash(c.address, {'C', 'Y', 0x55});
    EnableIsp();
    ASSERT_EQ(Engine().ClearCodeSignature(), 0) << c.chip;
    EXPECT_EQ(Flash(c.address, 3), (std::vector<uint8_t>{0, 0, 0x55})) << c.chip << " " << c.address;
  }
}

// A code-bank chip that switches to its ROM without leaving the bus.
constexpr const char* kSwitchesInPlace = R"(, "registers": {"0x20DC": 1})";

// The code-bank chip (5307, one that switches to its ROM in place) writes the sector from its
// boot ROM, block by block.
TEST_F(SectorEngineTest, SectorWriteAndReadTouchOnlyTheirSector) {
  for (const char* chip : {"5304", "5306", "5307"}) {
    OpenEngine(CameraJson(chip, 17, std::string(chip) == "5307" ? kSwitchesInPlace : ""));
    const std::vector<uint8_t> before = PatternImage(0x5000, 1);
    SetFlash(0, before);
    const std::vector<uint8_t> data = PatternImage(4096, 2);
    ASSERT_EQ(Engine().Write_Sector(data.data(), 3, 17), 0) << chip;
    EXPECT_EQ(Flash(0x3000, 4096), data) << chip;
    EXPECT_EQ(Flash(0x2000, 4096), std::vector<uint8_t>(before.begin() + 0x2000, before.begin() + 0x3000));
    EXPECT_EQ(Flash(0x4000, 4096), std::vector<uint8_t>(before.begin() + 0x4000, before.end()));
    std::vector<uint8_t> back(4096, 0);
    ASSERT_EQ(Engine().Upload_Sector(back.data(), 3 | 0x5000000, 17), 0);  // only 24 bits count
    EXPECT_EQ(back, data);
  }
}

// The family range download leaves flash access as the caller set it, and logs each sector
// erase except on CoreFamB.
TEST_F(SectorEngineTest, FamilyRangeDownloadWritesTheRangeOnly) {
  for (const char* chip : {"5306", "5310", "5302"}) {
    OpenEngine(CameraJson(chip, 17));
    EnableIsp();
    const std::vector<uint8_t> before = PatternImage(0x4000, 3), image = PatternImage(0x4000, 4);
    SetFlash(0, before);
    ClearRequests();
    LogCapture log;
    ASSERT_EQ(Engine().BasicDownloadSF(image, 17, 0x1000, 0x3000, nullptr, nullptr, nullptr), 0) << chip;
    EXPECT_EQ(CountRequests(TakeRequests(), 9, sim::Direction::Set), 0u) << chip;
    EXPECT_EQ(Flash(0x1000, 0x2000), std::vector<uint8_t>(image.begin() + 0x1000, image.begin() + 0x3000)) << chip;
    EXPECT_EQ(Flash(0, 0x1000), std::vector<uint8_t>(before.begin(), before.begin() + 0x1000)) << chip;
    EXPECT_EQ(log.Logged("SE: 0x1000"), std::string(chip) != "5306") << chip;
  }
}

// From the boot ROM a failing erase is tried up to three more times; the sector is then written
// anyway (the write's own failure, or the caller's compare, tells), and a block that fails is
// sent once more.
TEST_F(SectorEngineTest, CodeBankSectorWriteRetriesItsEraseAndEachBlockOnce) {
  struct Case {
    int eraseFailures;
    bool retriedOk;
  } cases[] = {{2, true}, {4, false}};
  for (const Case& c : cases) {
    OpenEngine(CameraJson("5307", 17,
                          std::string(kSwitchesInPlace) + R"(, "faults": [{"selector": 13, "direction": "set", "nth": 1, "times": )" +
                              std::to_string(c.eraseFailures) +
                              R"(, "status": "0x80004005"}, {"selector": 15, "direction": "set", "nth": 2, "status": "0x80004005"}])"));
    SetFlash(0x3000, std::vector<uint8_t>(4096, 0xFF));
    const std::vector<uint8_t> data = PatternImage(4096, 5);
    ClearRequests();
    LogCapture log;
    ASSERT_EQ(Engine().Write_Sector(data.data(), 3, 17), 0) << c.eraseFailures;
    const auto requests = TakeRequests();
    EXPECT_EQ(CountRequests(requests, 13, sim::Direction::Set), c.retriedOk ? 3u : 4u);
    EXPECT_TRUE(log.Logged("erase sector 3 fail. retry..."));
    EXPECT_EQ(log.Logged("retry erase sector 3 ok"), c.retriedOk);
    EXPECT_EQ(Flash(0x3000, 4096), data) << c.eraseFailures;  // erased already: writing still lands
  }
}

TEST_F(SectorEngineTest, UnknownFlashTypeIsRefusedBeforeAnyRequest) {
  OpenEngine(CameraJson("5304", 17));
  ClearRequests();
  std::vector<uint8_t> sector(4096, 0);
  LogCapture log;
  EXPECT_EQ(Engine().Write_Sector(sector.data(), 0, 76), 87);
  EXPECT_EQ(Engine().Upload_Sector(sector.data(), 0, 76), 87);
  EXPECT_EQ(Engine().Flash_Unlock_Base(76), 87);
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_EQ(std::count_if(log.lines().begin(), log.lines().end(),
                          [](const std::string& l) { return l.find("CHKInputFlashType error.") != std::string::npos; }),
            3);
}

}  // namespace
}  // namespace zarvex::test
