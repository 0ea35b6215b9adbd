// Injected faults: a failing request of one kind, a camera that drops off the bus mid-write
// and leaves its flash as it was, bits that flip while programming; and modelled time.
#include "bench_fixture.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

class FaultTest : public BenchTest {
 protected:
  void Open(const std::string& extra) {
    OpenBench(OneCameraBench(R"({"id": "c", "chip": "5303", "flash": {"part": "W25X10CL")" + extra + "}"));
    xu_ = Xu();
    xu_.UploadCommands(kClass0Commands);
  }
  std::vector<uint8_t> Flash(uint32_t at, size_t n) {
    auto all = Bench().FlashContents(0);
    return {all.begin() + at, all.begin() + at + n};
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

}  // namespace
}  // namespace zarvex::test
