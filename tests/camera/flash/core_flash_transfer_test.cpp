// Range download and dump through the core on the bench: a round trip on a part of every
// command-set class with both transfer blocks, the 32-byte-page layout of the oldest chips, the
// addressing per block size, and what a failing request does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/flash/flash_command_set.h"
#include "support/core_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

// Runs BasicDownloadSF, BasicUploadSF, BasicDownloadMX32 and WriteMX32Sector of the core context
// against a simulated camera, then checks the simulated flash and the recorded requests. Each test
// opens a camera from a JSON description and usually clears the request log, so TakeRequests holds
// only the transfer under test. It then filters those requests by selector and direction: 14
// carries a block address, 15 the data, 13 a split-layout sector address and 22 a 64-byte block
// read. Progress callbacks are plain function pointers, so file-scope globals carry their counts
// out and must be reset before each measured download.
struct RoundTripCase {
  const char* chip;
  int flashType;
  int flashClass;
  uint32_t block;  // the chip's transfer block
};

// gtest needs names that are unique within one instantiation. Type, class and block already differ
// in every listed case, so the chip is left out of the name, e.g. "type17_class0_1024".
std::string Name(const ::testing::TestParamInfo<RoundTripCase>& info) {
  return "type" + std::to_string(info.param.flashType) + "_class" + std::to_string(info.param.flashClass) + "_" +
         std::to_string(info.param.block);
}


// Counts CountProgress calls; it is zeroed just before the download whose calls are counted.
int g_progressCalls = 0;
void CountProgress(uint32_t) { ++g_progressCalls; }

class RoundTripTest : public CoreBenchTest, public ::testing::WithParamInterface<RoundTripCase> {};

// A second image over a first one only reads back when the part's own erase and program
// instructions were uploaded and every block reached its address.
TEST_P(RoundTripTest, SecondImageOverAFirstReadsBackExactly) {
  const RoundTripCase& c = GetParam();
  OpenCamera(CameraJson(c.chip, c.flashType));
  ASSERT_EQ(core::GetFlashCommandClass(static_cast<uint8_t>(c.flashType)), c.flashClass);
  const uint32_t size = static_cast<uint32_t>(Flash().size());
  const auto type = static_cast<uint8_t>(c.flashType);

  // Pattern 1 goes in first, so pattern 2 can only read back if each sector is really erased
  // before it is programmed.
  ASSERT_EQ(context_.BasicDownloadSF(PatternImage(size, 1), type, 0, size, nullptr, nullptr, nullptr), 0);
  const std::vector<uint8_t> image = PatternImage(size, 2);
  uint8_t stage = 0, percent = 0;
  g_progressCalls = 0;
  ASSERT_EQ(context_.BasicDownloadSF(image, type, 0, size, &stage, &percent, &CountProgress), 0);
  EXPECT_EQ(stage, 23);
  // One call per 4096-byte unit plus one per transfer block. For a 64 KiB part with 1024-byte
  // blocks, that is 16 + 64 = 80.
  EXPECT_EQ(g_progressCalls, static_cast<int>(size / 4096 + size / c.block));
  EXPECT_TRUE(Flash() == image) << "flash differs from the image";

  // Filled with 0x5A so that any byte the dump fails to write shows up as a mismatch.
  std::vector<uint8_t> back(size, 0x5A);
  ASSERT_EQ(context_.BasicUploadSF(back, type, 0, size, nullptr), 0);
  EXPECT_TRUE(back == image) << "dump differs from the image";
}

// Command classes 0 to 6, each on both block sizes. The assertion in the test ties each flash type
// to its listed class.
INSTANTIATE_TEST_SUITE_P(EveryClass, RoundTripTest,
                         ::testing::Values(RoundTripCase{"5303", 17, 0, 1024}, RoundTripCase{"5306", 17, 0, 4096},
                                           RoundTripCase{"5303", 64, 1, 1024}, RoundTripCase{"5306", 64, 1, 4096},
                                           RoundTripCase{"5303", 65, 2, 1024}, RoundTripCase{"5306", 65, 2, 4096},
                                           RoundTripCase{"5303", 69, 3, 1024}, RoundTripCase{"5306", 69, 3, 4096},
                                           RoundTripCase{"5303", 74, 4, 1024}, RoundTripCase{"5306", 74, 4, 4096},
                                           RoundTripCase{"5303", 68, 5, 1024}, RoundTripCase{"5306", 68, 5, 4096},
                                           RoundTripCase{"5303", 60, 6, 1024}, RoundTripCase{"5306", 60, 6, 4096}),
                         Name);

// Point at the running download's stage and percent locals. RecordPercent dereferences them, so
// they must be set before each download.
uint8_t* g_stage = nullptr;
uint8_t* g_percent = nullptr;
std::vector<int> g_percents;
// Only stage-23 reports are kept, so callbacks from any other stage do not enter the list.
void RecordPercent(uint32_t) {
  if (*g_stage == 23) g_percents.push_back(*g_percent);
}

// The percentage runs from 5 by the share of the range already sent, for either block size.
TEST_F(CoreBenchTest, ProgressPercentFollowsTheShareOfTheRangeSent) {
  const struct {
    const char* chip;
    uint32_t start, end;
  } cases[] = {{"5306", 0x1000, 0x5000}, {"5303", 0x2000, 0x3000}};
  for (const auto& c : cases) {
    OpenCamera(CameraJson(c.chip, 17));
    uint8_t stage = 0, percent = 0;
    g_stage = &stage;
    g_percent = &percent;
    g_percents.clear();
    ASSERT_EQ(context_.BasicDownloadSF(PatternImage(0x8000, 10), 17, c.start, c.end, &stage, &percent, &RecordPercent), 0);
    // Both ranges are four units: 0x4000 / 4096 and 0x1000 / 1024. The reports fit 5 plus 90 times
    // the share sent, truncated: 5 + 90 * 1/4 = 27.5 gives 27, and 5 + 90 * 3/4 = 72.5 gives 72.
    EXPECT_EQ(g_percents, (std::vector<int>{5, 27, 50, 72})) << c.chip;
  }
  // The split layout reports the same share per sector.
  OpenCamera(CameraJson("older-9x", 61));
  uint8_t stage = 0, percent = 0;
  // 0x4000 to 0x8000 is four sectors. The last report, before three quarters were sent, leaves 72
  // in percent.
  ASSERT_EQ(context_.BasicDownloadMX32(PatternImage(0x8000, 11), 0x4000, 0x8000, &stage, &percent), 0);
  EXPECT_EQ(stage, 23);
  EXPECT_EQ(percent, 72);
}

// Reuses RoundTripCase; here the block field only feeds the test name.
class Mx32Test : public CoreBenchTest, public ::testing::WithParamInterface<RoundTripCase> {};

// The oldest chips write 32-byte-page parts sector by sector in the split layout.
TEST_P(Mx32Test, DownloadOfThirtyTwoBytePagePartReadsBack) {
  const RoundTripCase& c = GetParam();
  OpenCamera(CameraJson(c.chip, c.flashType));
  const uint32_t size = static_cast<uint32_t>(Flash().size());
  const auto type = static_cast<uint8_t>(c.flashType);
  ASSERT_EQ(context_.BasicDownloadSF(PatternImage(size, 3), type, 0, size, nullptr, nullptr, nullptr), 0);
  const std::vector<uint8_t> image = PatternImage(size, 4);
  // Drops the first download's requests, so the byte count below covers only the second one.
  ClearRequests();
  ASSERT_EQ(context_.BasicDownloadSF(image, type, 0, size, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(Flash() == image);
  uint64_t dataBytes = 0;
  // Only data-control sets are counted. Length queries and address sets are left out.
  for (const sim::RequestRecord& r : TakeRequests())
    if (r.selector == 15 && r.direction == sim::Direction::Set) dataBytes += r.length;
  EXPECT_EQ(dataBytes, 2ull * size) << "two 4096-byte buffers per sector";
}

INSTANTIATE_TEST_SUITE_P(OldestChips, Mx32Test,
                         ::testing::Values(RoundTripCase{"older-6x", 60, 6, 4096}, RoundTripCase{"5301", 6, 0, 4096}),
                         Name);

TEST_F(CoreBenchTest, Mx32SectorSendsTwoSplitBuffersThirtyTwoBytesApart) {
  OpenCamera(CameraJson("older-9x", 61));
  const std::vector<uint8_t> data = PatternImage(4096, 5);
  // WriteMX32Sector is called directly, outside a download, so the test switches ISP on itself.
  EnableIsp();
  ClearRequests();
  ASSERT_EQ(context_.WriteMX32Sector(data.data(), 0x3000), 0);
  const auto log = TakeRequests();
  // Six requests: the sector address, a length query, then for each half an address followed by
  // its 4096-byte buffer.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].selector, 13u);
  // 0x3000 little-endian.
  EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{0x00, 0x30, 0x00, 0x00}));
  EXPECT_EQ(log[1].direction, sim::Direction::Length);
  EXPECT_EQ(log[2].payload, (std::vector<uint8_t>{0x00, 0x30, 0x00, 0x00}));
  // The second half is addressed 0x20 above the first (0x3020).
  EXPECT_EQ(log[4].payload, (std::vector<uint8_t>{0x20, 0x30, 0x00, 0x00}));
  for (size_t half = 0; half < 2; ++half) {
    const std::vector<uint8_t>& buffer = log[3 + 2 * half].payload;
    ASSERT_EQ(buffer.size(), 4096u);
    for (size_t n = 0; n < 64; ++n) {
      // In every 64-byte unit the first 32 bytes are 0xFF and the last 32 carry data. Half 0 takes
      // data bytes 64n to 64n+31 and half 1 takes 64n+32 to 64n+63. For n = 1, half 1's buffer
      // bytes 96 to 127 equal data bytes 96 to 127.
      EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 64 * n, buffer.begin() + 64 * n + 32), std::vector<uint8_t>(32, 0xFF));
      EXPECT_TRUE(std::equal(buffer.begin() + 64 * n + 32, buffer.begin() + 64 * n + 64, data.begin() + 64 * n + 32 * half));
    }
  }
  EXPECT_TRUE(std::equal(data.begin(), data.end(), Flash().begin() + 0x3000));
}

// Which selectors a transfer sends after its set-up, as text: "14 15 14 15" and so on.
std::string TransferSelectors(const std::vector<sim::RequestRecord>& log) {
  std::string out;
  bool started = false;
  for (const sim::RequestRecord& r : log) {
    // Length queries and every selector other than 14 and 15 are skipped.
    if (r.direction == sim::Direction::Length || (r.selector != 14 && r.selector != 15)) continue;
    // Output starts at the first address set, so data reads made during set-up are not listed. For
    // example, Length 15, Get 15, Set 14, Set 15 gives "14 15".
    started = started || r.selector == 14;
    if (started) out += (out.empty() ? "" : " ") + std::to_string(r.selector);
  }
  return out;
}

struct AddressingCase {
  const char* chip;
  const char* selectors;  // for a two-sector range
};

class AddressingTest : public CoreBenchTest, public ::testing::WithParamInterface<AddressingCase> {};

TEST_P(AddressingTest, SmallBlocksCarryTheirAddressAndBigOnesAdvance) {
  OpenCamera(CameraJson(GetParam().chip, 17));
  const std::vector<uint8_t> image = PatternImage(0x20000, 6);
  ClearRequests();
  ASSERT_EQ(context_.BasicDownloadSF(image, 17, 0x4000, 0x6000, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TransferSelectors(TakeRequests()), GetParam().selectors);
  std::vector<uint8_t> back(0x6000);
  ASSERT_EQ(context_.BasicUploadSF(back, 17, 0x4000, 0x6000, nullptr), 0);
  EXPECT_EQ(TransferSelectors(TakeRequests()), GetParam().selectors);
  // The dump buffer is indexed by flash address, so only bytes from the range start are compared.
  EXPECT_TRUE(std::equal(back.begin() + 0x4000, back.end(), image.begin() + 0x4000));
}

// 0x4000 to 0x6000 is two sectors. 5303 sends eight 1024-byte blocks, each after its own address;
// 5306 sends one address and then two 4096-byte blocks.
INSTANTIATE_TEST_SUITE_P(BlockSizes, AddressingTest,
                         ::testing::Values(AddressingCase{"5303", "14 15 14 15 14 15 14 15 14 15 14 15 14 15 14 15"},
                                           AddressingCase{"5306", "14 15 15"}));

TEST_F(CoreBenchTest, ImageShorterThanTheRangeIsPaddedWithErasedBytes) {
  OpenCamera(CameraJson("5306", 17));
  // The range end 0x2000 lies past the image end, so the last 0x800 bytes must come out as 0xFF.
  const std::vector<uint8_t> image = PatternImage(0x1800, 7);  // one and a half sectors
  ASSERT_EQ(context_.BasicDownloadSF(image, 17, 0, 0x2000, nullptr, nullptr, nullptr), 0);
  const std::vector<uint8_t> flash = Flash();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x1800, flash.begin() + 0x2000), std::vector<uint8_t>(0x800, 0xFF));
}

// A camera whose bulk data control does not answer its length is read through 64-byte blocks,
// whether the command upload's closing query failed too (no such control) or only the dump's.
TEST_F(CoreBenchTest, DumpWithoutBulkLengthReadsSixtyFourByteBlocks) {
  // The first fault fails every length query of selector 15 (times is the largest uint32_t); the
  // second fails only the second query.
  for (const char* fault : {R"({"selector": 15, "direction": "length", "nth": 1, "times": 4294967295, "status": "fail"})",
                            R"({"selector": 15, "direction": "length", "nth": 2, "status": "fail"})"}) {
    OpenCamera(CameraJson("5306", 17, std::string(R"(, "faults": [)") + fault + "]"));
    const std::vector<uint8_t> image = PatternImage(0x20000, 8);
    SetFlash(0, image);
    std::vector<uint8_t> back(0x1100, 0);
    // 0x90 = 144 bytes needs three 64-byte reads (64 + 64 + 16), and the third is cut at the range
    // end.
    ASSERT_EQ(context_.BasicUploadSF(back, 17, 0x1000, 0x1090, nullptr), 0) << fault;
    EXPECT_TRUE(std::equal(back.begin() + 0x1000, back.begin() + 0x1090, image.begin() + 0x1000)) << fault;
    EXPECT_EQ(back[0x1090], 0) << "nothing beyond the range";
    size_t blockReads = 0;
    for (const sim::RequestRecord& r : TakeRequests()) blockReads += r.selector == 22 && r.direction == sim::Direction::Get;
    EXPECT_EQ(blockReads, 3u) << fault;
  }
}

TEST_F(CoreBenchTest, DumpWhoseInstructionUploadFailedReadsNothing) {
  // A failing set on selector 8 stops the dump before any read is made.
  OpenCamera(CameraJson("5306", 17, R"(, "faults": [{"selector": 8, "direction": "set", "nth": 1, "status": "fail"}])"));
  std::vector<uint8_t> back(0x2000, 0);
  ClearRequests();
  EXPECT_EQ(context_.BasicUploadSF(back, 17, 0, 0x2000, nullptr), status::kFail);
  for (const sim::RequestRecord& r : TakeRequests())
    EXPECT_FALSE(r.direction == sim::Direction::Get) << "selector " << r.selector;
}

TEST_F(CoreBenchTest, DumpIntoATooSmallBufferIsRefused) {
  OpenCamera(CameraJson("5306", 17));
  std::vector<uint8_t> back(0x1000);
  ClearRequests();
  // The buffer is indexed by flash address, so it must hold at least `end` bytes; 0x1000 < 0x2000
  // is refused before any request.
  EXPECT_EQ(context_.BasicUploadSF(back, 17, 0, 0x2000, nullptr), status::kInvalidArg);
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(CoreBenchTest, FailingBlockIsLoggedAndEndsTheDownload) {
  // The second data set on 5303 answers 0x8007001F, which comes back as kDeviceGone.
  OpenCamera(CameraJson("5303", 17, R"(, "faults": [{"selector": 15, "direction": "set", "nth": 2, "status": "0x8007001F"}])"));
  LogCapture logged;
  ClearRequests();
  const std::vector<uint8_t> image = PatternImage(0x2000, 9);
  EXPECT_EQ(context_.BasicDownloadSF(image, 17, 0, 0x2000, nullptr, nullptr, nullptr), status::kDeviceGone);
  const auto log = TakeRequests();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().status, status::kDeviceGone) << "nothing is sent after the failing block";
  // The failing HRESULT and the system text for it, ending in CRLF.
  const std::string expected = "[ERR] [0x8007001F] " + platform::SystemMessageText(0x8007001F) + "\r\n";
  EXPECT_TRUE(logged.HasLine(expected));
}

}  // namespace
}  // namespace zarvex::test
