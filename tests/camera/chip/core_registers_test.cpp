// The bytes the core's register, memory, block and command primitives put on the wire, and
// what they do to the bench's flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "camera/flash/flash_command_set.h"
#include "support/core_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

// Five distinct bytes, so their order and placement show plainly in payloads and in the bench
// flash.
const std::vector<uint8_t> kFive = {0x11, 0x22, 0x33, 0x44, 0x55};

TEST_F(CoreBenchTest, MemoryReadSetsTheWindowBitAndCopiesTheAnswerInOrder) {
  OpenCamera(CameraJson("5307", 17));
  // Bench flash at 0x12345 holds A1 B2 C3 D4.
  SetFlash(0x12345, {0xA1, 0xB2, 0xC3, 0xD4});
  ClearRequests();
  uint8_t value[4] = {};
  ASSERT_EQ(context_.ReadMemory32(0x00012345, value), 0);
  const auto log = TakeRequests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].selector, 26u);
  // Address 0x00012345 goes out low byte first as 45 23 01 00, with bit 7 of the third byte set:
  // 0x01 becomes 0x81.
  EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{0x45, 0x23, 0x81, 0x00}));
  EXPECT_EQ(log[1].selector, 27u);
  // The value is control 27's answer copied byte for byte, and the next line shows that answer is
  // the flash bytes in reverse order.
  EXPECT_EQ(std::vector<uint8_t>(value, value + 4), log[1].payload);
  EXPECT_EQ(std::vector<uint8_t>(value, value + 4), (std::vector<uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
}

TEST_F(CoreBenchTest, BlockWriteOnCountedChipSendsCountThenDataThenErasedBytes) {
  OpenCamera(CameraJson("5303", 17));
  EnableIsp();
  ClearRequests();
  ASSERT_EQ(context_.WriteFlashBlock(0x1234, 5, kFive.data()), 0);
  const auto log = TakeRequests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].selector, 14u);
  // Control 14 carries the block address 0x1234, low byte first.
  EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{0x34, 0x12, 0x00, 0x00}));
  EXPECT_EQ(log[1].selector, 22u);
  std::vector<uint8_t> expected = {0x05};
  expected.insert(expected.end(), kFive.begin(), kFive.end());
  // Control 22's payload is the count byte 5, the five data bytes, then 0xFF up to 64 bytes in
  // all.
  expected.resize(64, 0xFF);
  EXPECT_EQ(log[1].payload, expected);
  EXPECT_TRUE(std::equal(kFive.begin(), kFive.end(), Flash().begin() + 0x1234));

  uint8_t back[5] = {};
  // Reading the block back shows the write landed at 0x1234 and not elsewhere.
  ASSERT_EQ(context_.ReadFlashBlock(0x1234, 5, back), 0);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 5), kFive);
}

// Which chips write a block through control 22 and which through the byte engine.
TEST_F(CoreBenchTest, EachChipWritesBlocksThroughItsOwnPath) {
  // The second member is true for chips expected to send a Set of control 22 for a block write.
  const std::pair<const char*, bool> chips[] = {
      {"older-6x", false}, {"older-9x", false}, {"5301", false}, {"5302", false}, {"5303", true}, {"5304", true},
      {"5305", false},     {"5306", true},      {"5307", true},  {"5308", true},  {"5309", true}, {"5310", true}};
  for (const auto& [chip, throughControl22] : chips) {
    OpenCamera(CameraJson(chip, 17));
    EnableIsp();
    ClearRequests();
    ASSERT_EQ(context_.WriteFlashBlock(0x1234, 5, kFive.data()), 0) << chip;
    const auto log = TakeRequests();
    // Only a Set of control 22 counts; any Get of the same selector does not.
    const bool sent22 = std::any_of(log.begin(), log.end(), [](const sim::RequestRecord& r) {
      return r.selector == 22 && r.direction == sim::Direction::Set;
    });
    EXPECT_EQ(sent22, throughControl22) << chip;
    EXPECT_TRUE(std::equal(kFive.begin(), kFive.end(), Flash().begin() + 0x1234)) << chip;
  }
}

// The 5306 sends the data from payload byte 0 with no count byte, still padded to 64 bytes with
// 0xFF, and needs no EnableIsp first.
TEST_F(CoreBenchTest, BlockWriteOnOtherExtensionUnitChipsSendsDataFromByteZero) {
  OpenCamera(CameraJson("5306", 17));
  ClearRequests();
  ASSERT_EQ(context_.WriteFlashBlock(0x1234, 5, kFive.data()), 0);
  const auto log = TakeRequests();
  ASSERT_EQ(log.size(), 2u);
  std::vector<uint8_t> expected = kFive;
  expected.resize(64, 0xFF);
  EXPECT_EQ(log[1].payload, expected);
  EXPECT_TRUE(std::equal(kFive.begin(), kFive.end(), Flash().begin() + 0x1234));
}

struct RegisterPathCase {
  const char* chip;
  int flashType;
  uint32_t address;
  // The three address bytes expected after the program instruction, most significant first.
  std::vector<uint8_t> addressBytes;
};

class RegisterPathTest : public CoreBenchTest, public ::testing::WithParamInterface<RegisterPathCase> {};

// The older chips program through the register SPI master: page program, three address bytes
// (most significant first) and the data, with the chip select at the chip's own level.
TEST_P(RegisterPathTest, BlockWriteShiftsProgramAddressAndData) {
  const RegisterPathCase& c = GetParam();
  OpenCamera(CameraJson(c.chip, c.flashType));
  ClearRequests();
  ASSERT_EQ(context_.WriteFlashBlock(c.address, 5, kFive.data()), 0);
  // The bytes the requests wrote to register 0x2022, in request order.
  const std::vector<uint8_t> shifted = BytesWrittenTo(TakeRequests(), 0x2022);
  std::vector<uint8_t> program = {0x02};
  program.insert(program.end(), c.addressBytes.begin(), c.addressBytes.end());
  program.insert(program.end(), kFive.begin(), kFive.end());
  // The program instruction, address and data must appear as one unbroken run; other bytes may
  // come before or after it.
  EXPECT_NE(std::search(shifted.begin(), shifted.end(), program.begin(), program.end()), shifted.end());
  EXPECT_TRUE(std::equal(kFive.begin(), kFive.end(), Flash().begin() + c.address));
}

INSTANTIATE_TEST_SUITE_P(
    Chips, RegisterPathTest,
    ::testing::Values(RegisterPathCase{"5302", 17, 0x1234, {0x00, 0x12, 0x34}},
                      RegisterPathCase{"older-6x", 17, 0x1234, {0x00, 0x12, 0x34}},
                      // Above 64 KiB the top byte carries the address bits 23..16.
                      RegisterPathCase{"5302", 17, 0x11234, {0x01, 0x12, 0x34}}));

// Each chip is given one byte more than it accepts, and no request may go out before the refusal.
TEST_F(CoreBenchTest, OversizedBlocksAreRefusedBeforeAnyRequest) {
  const std::vector<uint8_t> data(65, 0);
  for (const char* chip : {"5303", "5306", "5302"}) {
    OpenCamera(CameraJson(chip, 17));
    ClearRequests();
    // The 5303 refuses 64 because its count byte takes one of the 64 payload bytes, the 5306
    // refuses 65, and the 5302 refuses 33.
    const uint32_t tooMany = std::string(chip) == "5303" ? 64 : std::string(chip) == "5306" ? 65 : 33;
    EXPECT_EQ(context_.WriteFlashBlock(0, tooMany, data.data()), status::kInvalidArg) << chip;
    EXPECT_TRUE(TakeRequests().empty()) << chip;
  }
  uint8_t out[65];
  // Reads are bounded too: 65 bytes are refused.
  EXPECT_EQ(context_.ReadFlashBlock(0, 65, out), status::kInvalidArg);
}

TEST_F(CoreBenchTest, CommandUploadSendsTheClassSetAndExtensionFlashesUseTheRewrittenClassZeroSet) {
  OpenCamera(CameraJson("5306", 17));
  // Each upload is expected to be twelve index/value pairs on controls 7 and 8, a thirteenth value
  // on control 16, and a length query on control 15: 26 requests, 13 values.
  auto uploaded = [&](uint8_t type) {
    ClearRequests();
    EXPECT_EQ(context_.UploadFlashCommand(type), 0);
    std::vector<uint8_t> values;
    const auto log = TakeRequests();
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
      if (log[i].selector != 7) break;
      // Control 7 carries the one-based entry index: pair i/2 sends 1, 2, 3 and so on.
      EXPECT_EQ(log[i].payload, std::vector<uint8_t>{static_cast<uint8_t>(i / 2 + 1)});
      EXPECT_EQ(log[i + 1].selector, 8u);
      values.push_back(log[i + 1].payload.at(0));
    }
    EXPECT_EQ(log.size(), 26u);
    EXPECT_EQ(log[24].selector, 16u);
    values.push_back(log[24].payload.at(0));
    EXPECT_EQ(log[25].selector, 15u);
    EXPECT_EQ(log[25].direction, sim::Direction::Length);
    return values;
  };
  EXPECT_EQ(uploaded(65), (std::vector<uint8_t>{0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00}));
  // Types 65 and 64 upload different sets, for example 0x0B against 0xFF in the second entry.
  EXPECT_EQ(uploaded(64), (std::vector<uint8_t>{0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01}));

  // Restores the built-in sets however the test leaves this scope, so later tests see the
  // unmodified table.
  struct Restore {
    ~Restore() { RestoreBuiltInFlashCommandSets(); }
  } restore;
  // What an extension part's file writes reaches type 75 only: a part of the table keeps its
  // own erase instruction after an extension part was served.
  FlashCommandSet& extension = BuiltInFlashCommandSet(10);
  extension[FlashCommandSet::kSectorErase] = 0x81;
  extension[FlashCommandSet::kProgramMode] = 0x02;
  const std::vector<uint8_t> rewritten(extension.entries.begin(), extension.entries.end());
  // After entry 10 is edited, type 75 uploads the edited entries exactly.
  EXPECT_EQ(uploaded(75), rewritten);
  EXPECT_EQ(uploaded(1)[FlashCommandSet::kSectorErase], 0x20);
  // Types 1 and 69 still upload the erase instruction 0x20, so the edit reaches only type 75.
  EXPECT_EQ(uploaded(69)[FlashCommandSet::kSectorErase], 0x20);
  RestoreBuiltInFlashCommandSets();
  // After restoring, type 75 is back to 0x20.
  EXPECT_EQ(uploaded(75)[FlashCommandSet::kSectorErase], 0x20);
}

TEST_F(CoreBenchTest, RegisterAndSensorAccessRoundTrip) {
  OpenCamera(CameraJson("5306", 17));
  ClearRequests();
  ASSERT_EQ(context_.WriteRegister(0x2C0A, 0x5A), 0);
  ASSERT_EQ(context_.WriteSensorRegister(0x3012, 0xBEEF), 0);
  uint8_t value = 0;
  uint16_t sensor = 0;
  ASSERT_EQ(context_.ReadRegister(0x2C0A, &value), 0);
  ASSERT_EQ(context_.ReadSensorRegister(0x3012, &sensor), 0);
  EXPECT_EQ(value, 0x5A);
  EXPECT_EQ(sensor, 0xBEEF);
  const auto log = TakeRequests();
  // Each of the four accesses takes two requests.
  ASSERT_EQ(log.size(), 8u);
  // Register address 0x2C0A is sent low byte first.
  EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{0x0A, 0x2C}));
  EXPECT_EQ(log[2].selector, 4u);
  // The sensor access goes through selector 4, with the value 0xBEEF sent low byte first.
  EXPECT_EQ(log[3].payload, (std::vector<uint8_t>{0xEF, 0xBE}));
}

TEST_F(CoreBenchTest, ChipResetLoadsTheRestartValuesThenFiresIt) {
  OpenCamera(CameraJson("5306", 17));
  ClearRequests();
  EXPECT_EQ(context_.ResetChip(), 0);
  // Six register writes in this exact order: 0x2034 is cleared first, the restart values are
  // loaded, and setting 0x2034 to 1 comes last.
  const std::vector<std::pair<uint16_t, uint8_t>> expected = {{0x2034, 0}, {0x2030, 0xFF}, {0x2031, 0},
                                                             {0x2032, 0}, {0x2033, 2},    {0x2034, 1}};
  EXPECT_EQ(RegisterWrites(TakeRequests()), expected);
}

TEST(CoreChecks, MissingContextAndBuffersAreRefusedWithTheirTexts) {
  // Captures the default-level DBG and ERR lines from here on.
  LogCapture log(log_mask::kDebug | log_mask::kError);  // the default level: only these lines
  core unbound;
  // Drops anything the construction logged, so only the three refusals are counted.
  log.Clear();
  uint8_t byte = 0;
  // A core with no device bound refuses each call with kPointer and logs the same text.
  EXPECT_EQ(unbound.ReadRegister(0x20FF, &byte), status::kPointer);
  EXPECT_EQ(unbound.BasicDownloadSF({}, 17, 0, 4096, nullptr, nullptr, nullptr), status::kPointer);
  EXPECT_EQ(unbound.SpiWaitReady(), status::kPointer);
  EXPECT_EQ(log.lines(), std::vector<std::string>(3, "[ERR] pExt is NULL\r\n"));

  ExtDevice device;  // no control: every request would answer 0x80004003
  core context;
  context.Device().pExt = &device;
  log.Clear();
  // Null output buffers are refused with kInvalidArg before any request is made.
  EXPECT_EQ(context.ReadRegister(0x20FF, nullptr), status::kInvalidArg);
  EXPECT_EQ(context.ReadMemory32(0, nullptr), status::kInvalidArg);
  EXPECT_EQ(context.BasicUploadSF({}, 17, 0, 0, nullptr), status::kInvalidArg);
  EXPECT_EQ(log.lines(), std::vector<std::string>(3, "[ERR] Parameter is NULL\r\n"));
  log.Clear();
  // With a bound device whose requests all fail, the write returns kPointer and logs the failing
  // code in hex with the system message text for it.
  EXPECT_EQ(context.WriteRegister(0x2020, 0x80), status::kPointer);
  ASSERT_EQ(log.lines().size(), 1u);
  // The logged text is built from the same code the request returned, so it matches whatever text
  // the platform gives for it.
  EXPECT_EQ(log.lines()[0], "[ERR] [0x80004003] " + platform::SystemMessageText(0x80004003) + "\r\n");
}

}  // namespace
}  // namespace zarvex::test
