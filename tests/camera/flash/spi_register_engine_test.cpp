// The register-driven SPI engine on the bench: status-register writes, the page program and the
// bounded status poll. Identification through it is tested with the library's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "camera/chip/isp_registers.h"
#include "support/core_bench_fixture.h"
#include "support/flash_ident_bench.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

// Camera "c" whose flash part starts with the given status register.
std::string CameraWithStatus(const char* chip, int flashType, int status = 0) {
  return CameraJson(chip, R"({"part": )" + std::to_string(flashType) + R"(, "status": )" + std::to_string(status) + "}");
}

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
  OpenCamera(CameraWithStatus(c.chip, c.flashType, c.before));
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
  OpenCamera(CameraWithStatus("5302", 17));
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

// A busy part ignores every instruction but the status read, so the engine waits for each
// status write and page program to end before it sends the next instruction.
TEST(SpiRegisterEngine, ASlowPartFinishesEachWriteBeforeTheNextInstruction) {
  testing::BenchCamera cam("5302", testing::BenchPart(17));
  ASSERT_TRUE(cam.bound);
  SetSpiChipSelectLevel(cam.Preset().chipSelectLevel);
  // A slow part on a fast bus: its writes outlast the requests that follow them.
  cam.time.timing.requestMicros = 125;
  cam.time.timing.statusWriteMicros = 15000;
  cam.time.timing.pageProgramMicros = 5000;
  cam.camera->Flash().SetStatus(0x1C);
  ASSERT_EQ(cam.context.SpiWriteStatus(0x00, 0), 0);
  SpiPageRecord pages[2];
  for (uint8_t p = 0; p < 2; ++p) {
    pages[p].address = {0x00, 0x20, static_cast<uint8_t>(0x20 * p)};
    for (uint8_t i = 0; i < 32; ++i) pages[p].data[i] = static_cast<uint8_t>(0x40 * p + i);
    pages[p].count = 32;
    ASSERT_EQ(cam.context.SpiPageProgram(pages[p]), 0);
  }
  const std::vector<uint8_t>& flash = cam.camera->Flash().Memory();
  EXPECT_EQ(cam.camera->Flash().Status(), 0x00);
  EXPECT_TRUE(std::equal(pages[0].data.begin(), pages[0].data.end(), flash.begin() + 0x2000));
  EXPECT_TRUE(std::equal(pages[1].data.begin(), pages[1].data.end(), flash.begin() + 0x2020));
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
