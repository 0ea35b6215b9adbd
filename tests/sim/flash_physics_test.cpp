// What the flash part and the chip's flash controller refuse, seen through the extension unit.
#include "bench_fixture.h"

namespace zarvex::test {
namespace {

std::vector<uint8_t> Block(size_t n, uint8_t first) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}

class FlashTest : public BenchTest {
 protected:
  void Open(const std::string& chip, const std::string& flash) {
    OpenBench(OneCameraBench(R"({"id": "c", "chip": ")" + chip + R"(", "flash": )" + flash + "}"));
    xu_ = Xu();
  }
  std::vector<uint8_t> Flash(uint32_t at, size_t n) {
    auto all = Bench().FlashContents(0);
    return {all.begin() + at, all.begin() + at + n};
  }
  XuClient xu_;
};

TEST_F(FlashTest, ProgrammingOnlyClearsBitsUntilTheSectorIsErased) {
  Open("5306", R"({"part": "W25X10CL"})");
  xu_.UploadCommands(kClass0Commands);
  const auto first = Block(4096, 0x11), second = Block(4096, 0x5C);
  ASSERT_EQ(xu_.Set32(13, 0x1000), 0);
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  ASSERT_EQ(xu_.Set(15, first), 0);
  EXPECT_EQ(Flash(0x1000, 4096), first);
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  ASSERT_EQ(xu_.Set(15, second), 0);  // no erase in between: old AND new
  auto anded = Flash(0x1000, 4096);
  for (size_t i = 0; i < anded.size(); ++i) ASSERT_EQ(anded[i], first[i] & second[i]) << i;
  ASSERT_EQ(xu_.Set32(13, 0x1234), 0);  // any address inside the sector
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  ASSERT_EQ(xu_.Set(15, second), 0);
  EXPECT_EQ(Flash(0x1000, 4096), second);
  EXPECT_EQ(Flash(0x2000, 16), std::vector<uint8_t>(16, 0xFF));
}

TEST_F(FlashTest, EraseWithAnotherClassOpcodeLeavesTheSector) {
  Open("5306", R"({"part": "PM25LD512"})");  // class 2: sector erase is D7
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  ASSERT_EQ(xu_.Set(15, Block(4096, 1)), 0);
  EXPECT_EQ(xu_.Set32(13, 0), 0) << "the request itself succeeds";
  EXPECT_EQ(Flash(0, 4096), Block(4096, 1));
  xu_.UploadCommands(kClass2Commands);
  ASSERT_EQ(xu_.Set32(13, 0), 0);
  EXPECT_EQ(Flash(0, 4096), std::vector<uint8_t>(4096, 0xFF));
}

TEST_F(FlashTest, ProtectedPartIgnoresEraseAndProgram) {
  Open("5306", R"({"part": "W25X10CL", "status": "0x0C"})");
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  EXPECT_EQ(xu_.Set(15, Block(4096, 3)), 0);
  EXPECT_EQ(xu_.Set32(13, 0), 0);
  EXPECT_EQ(Flash(0, 4096), std::vector<uint8_t>(4096, 0xFF));
}

TEST_F(FlashTest, BlockSizeDecidesWhetherTheAddressAdvances) {
  Open("5306", R"({"part": "W25X10CL"})");  // 4096-byte blocks
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  ASSERT_EQ(xu_.Set(15, Block(4096, 1)), 0);
  ASSERT_EQ(xu_.Set(15, Block(4096, 2)), 0);
  EXPECT_EQ(Flash(4096, 4096), Block(4096, 2));
  std::vector<uint8_t> back(4096);
  ASSERT_EQ(xu_.Set32(14, 0), 0);
  ASSERT_EQ(xu_.Get(15, &back), 0);
  EXPECT_EQ(back, Block(4096, 1));
  ASSERT_EQ(xu_.Get(15, &back), 0);
  EXPECT_EQ(back, Block(4096, 2));

  Open("5303", R"({"part": "W25X10CL"})");  // 1024-byte blocks stay where control 14 put them
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x400), 0);
  ASSERT_EQ(xu_.Set(15, Block(1024, 1)), 0);
  ASSERT_EQ(xu_.Set(15, Block(1024, 9)), 0);
  auto anded = Flash(0x400, 1024);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(anded[i], Block(1024, 1)[i] & Block(1024, 9)[i]);
  EXPECT_EQ(Flash(0x800, 1024), std::vector<uint8_t>(1024, 0xFF));
}

}  // namespace
}  // namespace zarvex::test
