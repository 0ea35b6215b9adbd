// The register-driven SPI paths on the bench: flash identification through the byte engine and
// through the SPI master (register-level reads), and status-register writes.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "camera/chip/isp_registers.h"
#include "support/core_bench_fixture.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

std::string CameraJson(const char* chip, int flashType, int status = 0) {
  return std::string(R"({"id": "c", "chip": ")") + chip + R"(", "flash": {"part": )" + std::to_string(flashType) +
         R"(, "status": )" + std::to_string(status) + "}}";
}

struct IdCase {
  const char* chip;
  int flashType;
  std::array<uint8_t, 3> answer;  // to 0x9F
};

class SpiIdentificationTest : public CoreBenchTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(SpiIdentificationTest, ByteEngineShiftsTheCommandAndClocksThreeAnswerBytes) {
  OpenCamera(CameraJson(GetParam().chip, GetParam().flashType));
  const uint8_t level = SpiChipSelectLevel();
  ASSERT_EQ(context_.SpiWriteDisable(), 0);
  ASSERT_EQ(context_.WriteRegister(isp_reg::kSpiChipSelect, level), 0);
  ASSERT_EQ(context_.WriteRegister(isp_reg::kSpiTransmit, 0x9F), 0);
  ASSERT_EQ(context_.SpiRegBusyWait(), 0);
  std::array<uint8_t, 3> answer{};
  for (uint8_t& b : answer) {
    uint8_t unused = 0;
    ASSERT_EQ(context_.ReadRegister(isp_reg::kSpiReceive, &unused), 0);
    ASSERT_EQ(context_.SpiRegBusyWait(), 0);
    ASSERT_EQ(context_.ReadRegister(isp_reg::kSpiReceived, &b), 0);
    ASSERT_EQ(context_.SpiRegBusyWait(), 0);
  }
  ASSERT_EQ(context_.WriteRegister(isp_reg::kSpiChipSelect, static_cast<uint8_t>(2 - level)), 0);
  EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Chips, SpiIdentificationTest,
                         ::testing::Values(IdCase{"5302", 17, {0xEF, 0x30, 0x11}},
                                           IdCase{"older-6x", 60, {0xC2, 0x20, 0x10}},
                                           IdCase{"5305", 69, {0x1C, 0x31, 0x10}}));

class SpiMasterIdentificationTest : public CoreBenchTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(SpiMasterIdentificationTest, MasterSendsTheCommandAndReadsTheAnswerFromItsFifo) {
  OpenCamera(CameraJson(GetParam().chip, GetParam().flashType));
  const std::pair<uint16_t, uint8_t> setup[] = {{0x2C25, 0x10}, {0x2C24, 0x9F}, {0x2C26, 3},
                                                {0x2C27, 0},    {0x2C2A, 0},    {0x2C25, 1}};
  for (const auto& [reg, value] : setup) ASSERT_EQ(context_.WriteRegister(reg, value), 0);
  ASSERT_EQ(context_.SpiRegBusyWait(), 0);
  std::array<uint8_t, 3> answer{};
  for (uint8_t& b : answer) ASSERT_EQ(context_.ReadRegister(0x2C24, &b), 0);
  EXPECT_EQ(answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Chips, SpiMasterIdentificationTest,
                         ::testing::Values(IdCase{"5307", 31, {0xC8, 0x40, 0x15}}, IdCase{"5310", 30, {0xEF, 0x50, 0x14}}));

struct StatusCase {
  const char* chip;
  int flashType;
  uint8_t before;
  uint8_t useEnableWriteStatus;
  uint8_t after;
  bool writes;  // a status write is sent at all
};

class SpiWriteStatusTest : public CoreBenchTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SpiWriteStatusTest, StatusWriteNeedsTheRightEnableAndSkipsAnEqualValue) {
  const StatusCase& c = GetParam();
  OpenCamera(CameraJson(c.chip, c.flashType, c.before));
  ClearRequests();
  EXPECT_EQ(context_.SpiWriteStatus(0x00, c.useEnableWriteStatus), 0);
  const std::vector<uint8_t> shifted = BytesWrittenTo(TakeRequests(), isp_reg::kSpiTransmit);
  EXPECT_EQ(std::find(shifted.begin(), shifted.end(), 0x01) != shifted.end(), c.writes);
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& cam) { return cam.Flash().Status(); }), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SpiWriteStatusTest,
    ::testing::Values(StatusCase{"5302", 17, 0x1C, 0, 0x00, true}, StatusCase{"older-6x", 60, 0x1C, 0, 0x00, true},
                      StatusCase{"5302", 64, 0x1C, 1, 0x00, true},
                      // This part takes a status write only right after EWSR.
                      StatusCase{"5302", 64, 0x1C, 0, 0x1C, true}, StatusCase{"5302", 17, 0x00, 0, 0x00, false}));

TEST_F(CoreBenchTest, PageProgramThroughTheEngineReadsBackAndLeavesTheEngineOff) {
  OpenCamera(CameraJson("5302", 17));
  SpiPageRecord record;
  record.address = {0x00, 0x20, 0x10};
  for (uint8_t i = 0; i < 32; ++i) record.data[i] = static_cast<uint8_t>(0xA0 + i);
  record.count = 32;
  ClearRequests();
  ASSERT_EQ(context_.SpiPageProgram(record), 0);
  const auto writes = RegisterWrites(TakeRequests());
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), (std::pair<uint16_t, uint8_t>{0x2020, 0}));
  EXPECT_TRUE(std::equal(record.data.begin(), record.data.end(), Flash().begin() + 0x2010));
}

// A flash whose write-in-progress bit never clears (every register reads 0x01).
class StuckBusyControl : public platform::KsControl {
 public:
  uint64_t requests = 0;
  Status KsProperty(const uint8_t*, uint32_t, uint8_t* data, uint32_t length, uint32_t*) override {
    ++requests;
    if (data && length == 1) data[0] = 0x01;
    return status::kOk;
  }
};

TEST(SpiWaitReady, PartThatStaysBusyIsGivenUpAfterTheBound) {
  auto control = std::make_shared<StuckBusyControl>();
  ExtDevice device(control);
  core context;
  context.Device().pExt = &device;
  auto& clock = dynamic_cast<platform::VirtualClock&>(platform::GetClock());
  const uint64_t before = clock.SleptMilliseconds();
  uint8_t statusByte = 0;
  EXPECT_EQ(context.SpiWaitReady(&statusByte), status::kTimeout);
  EXPECT_EQ(statusByte, 0x01);
  EXPECT_EQ(clock.SleptMilliseconds() - before, core::kSpiWaitReadyLimit - core::kSpiWaitReadyFastPolls);
  EXPECT_EQ(context.SpiWriteStatus(0x00, 0), status::kTimeout);
}

}  // namespace
}  // namespace zarvex::test
