// Injected faults: a failing request of one kind, a camera that drops off the bus mid-write
// and leaves its flash as it was, bits that flip while programming; and modelled time.
#include "support/bench_fixture.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

class FaultTest : public BenchTest {
 protected:
  void Open(const std::string& extra) {
    OpenBench(OneCameraBench(R"({"id": "c", "chip": "5303", "flash": {"part": "W25X10CL")" + extra + "}"));
    xu_ = Xu();
    xu_.UploadCommands(kClass0Commands);
    ASSERT_EQ(xu_.Set(9, {1}), 0);  // ISP mode, as the host switches it before writing
  }
  XuClient xu_;
};

TEST_F(FaultTest, NthRequestOfAKindFailsWithTheGivenStatus) {
  Open(R"(}, "faults": [{"selector": "XU_SF_DATA", "direction": "set", "nth": 2, "status": "0x80070015"}])");
  const std::vector<uint8_t> zeros(1024, 0x00);
  std::vector<uint8_t> back(1024);
  EXPECT_EQ(xu_.Get(15, &back), 0) << "gets are another kind";
  for (uint32_t block = 0; block < 3; ++block) {
    ASSERT_EQ(xu_.Set32(14, block * 1024), 0);
    EXPECT_EQ(xu_.Set(15, zeros), block == 1 ? hr::kNotReady : 0) << block;
  }
  EXPECT_EQ(Flash(0, 1024), zeros);
  EXPECT_EQ(Flash(1024, 1024), std::vector<uint8_t>(1024, 0xFF)) << "the failed block was not written";
  EXPECT_EQ(Flash(2048, 1024), zeros);
}

TEST_F(FaultTest, FaultWithoutEndKeepsFailing) {
  Open(R"(}, "faults": [{"selector": 11, "nth": 2, "times": "0xFFFFFFFF", "status": "fail"}])");
  std::vector<uint8_t> checksum(1);
  EXPECT_EQ(xu_.Get(11, &checksum), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(xu_.Get(11, &checksum), hr::kFail) << i;
}

TEST_F(FaultTest, DroppingOffTheBusLeavesTheFlashAsItWas) {
  Open(R"(}, "faults": [{"dropOff": true, "selector": 15, "direction": "set", "nth": 2}])");
  const std::vector<uint8_t> zeros(1024, 0x00);
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  ASSERT_EQ(xu_.Set(15, zeros), 0);
  ASSERT_EQ(xu_.Set32(14, 1024), 0);
  EXPECT_EQ(xu_.Set(15, zeros), hr::kDeviceGone);
  uint32_t length = 0;
  std::vector<uint8_t> one(1);
  EXPECT_EQ(xu_.Length(2, &length), hr::kDeviceGone);
  EXPECT_EQ(xu_.Get(3, &one), hr::kDeviceGone);
  EXPECT_EQ(xu_.Set32(13, 0), hr::kDeviceGone);
  EXPECT_EQ(Flash(0, 1024), zeros);
  EXPECT_EQ(Flash(1024, 1024), std::vector<uint8_t>(1024, 0xFF));
  Reopen();  // the power cut is kept on disk as it was
  EXPECT_EQ(Flash(0, 1024), zeros);
}

TEST_F(FaultTest, FlippedBitsReachTheFlash) {
  Open(R"(, "bitFlips": [{"address": "0x10", "mask": "0x01"}]})");
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  ASSERT_EQ(xu_.Set(15, std::vector<uint8_t>(1024, 0x00)), 0);
  EXPECT_EQ(Flash(0x0F, 3), (std::vector<uint8_t>{0x00, 0x01, 0x00}));
}

TEST_F(FaultTest, ModelledTimeAdvancesTheVirtualClock) {
  Open("}");
  auto& clock = dynamic_cast<platform::VirtualClock&>(platform::GetClock());
  const uint64_t before = clock.ElapsedMicroseconds();
  const double modelledBefore = Bench().ModelledSeconds();
  ASSERT_EQ(xu_.Set32(13, 0), 0);  // 1 ms request + 45 ms erase
  const uint64_t elapsed = clock.ElapsedMicroseconds() - before;
  EXPECT_GE(elapsed, 46000u);
  EXPECT_LT(elapsed, 47000u);
  EXPECT_NEAR(Bench().ModelledSeconds() - modelledBefore, elapsed / 1e6, 1e-9);
}


// A power cut ends whatever the chip and the part were doing: an instruction whose chip
// select never rose is not executed, and after plugging back in the volatile state is that
// of a fresh start (command table, write-enable latch, driven pins, register values) while
// the flash and its status register stay.
TEST_F(BenchTest, PowerCutLosesTheUnfinishedInstructionAndTheVolatileState) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5302", "flash": {"part": "PM25LD512", "writeProtect": "low"}})"));
  XuClient xu = Xu();
  auto engine = [&](std::vector<uint8_t> bytes, bool release) {
    ASSERT_EQ(xu.WriteRegister(0x2020, 0x80), 0);
    ASSERT_EQ(xu.WriteRegister(0x2025, 0), 0);
    for (uint8_t b : bytes) ASSERT_EQ(xu.WriteRegister(0x2022, b), 0);
    if (release) {
      ASSERT_EQ(xu.WriteRegister(0x2025, 2), 0);
    }
  };
  auto cutAndReplug = [&] {
    sim::FaultRule cut;
    cut.dropOff = true;
    Bench().WithCamera(0, [&](sim::SimCamera& c) { c.AddFault(cut); });
    EXPECT_EQ(xu.WriteRegister(0x2025, 2), hr::kDeviceGone);
    Bench().Reconnect(0);
    xu = Xu();
  };
  auto flash = [&](uint32_t at) { return Bench().FlashContents(0)[at]; };

  engine({0x06}, true);
  engine({0x02, 0x00, 0x00, 0x10, 0x00, 0x00}, false);  // chip select still low when the power goes
  cutAndReplug();
  EXPECT_EQ(flash(0x10), 0xFF) << "the page program never completed";

  engine({0x06}, false);
  cutAndReplug();
  engine({0x02, 0x00, 0x00, 0x10, 0x00}, true);
  EXPECT_EQ(flash(0x10), 0xFF) << "the write-enable latch does not survive the power cut";

  xu.UploadCommands(kClass2Commands);  // this part erases with D7
  ASSERT_EQ(xu.WriteRegister(0x2041, 0x04), 0);
  ASSERT_EQ(xu.WriteRegister(0x2043, 0x04), 0);
  ASSERT_EQ(xu.ReadRegister(0x2045) & 0x04, 0x04);
  ASSERT_EQ(xu.Set(9, {1}), 0);
  ASSERT_EQ(xu.Set32(14, 0), 0);
  ASSERT_EQ(xu.Set(15, std::vector<uint8_t>(1024, 0x00)), 0);
  cutAndReplug();
  EXPECT_EQ(xu.ReadRegister(0x2045) & 0x04, 0) << "nobody drives the pin any more";
  EXPECT_EQ(xu.ReadRegister(0x2041), 0);
  ASSERT_EQ(xu.Set(9, {1}), 0);
  ASSERT_EQ(xu.Set32(13, 0), 0);
  EXPECT_EQ(flash(0), 0x00) << "the chip starts with its own table again, whose sector erase this part lacks";
}

}  // namespace
}  // namespace zarvex::test
