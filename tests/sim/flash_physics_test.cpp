// What the flash part and the chip's flash controller refuse, seen through the extension unit.
#include "support/bench_fixture.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

std::vector<uint8_t> Block(size_t n, uint8_t first) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
  return b;
}

class FlashTest : public BenchTest {
 protected:
  // With ISP mode on, as the host switches it before writing.
  void Open(const std::string& chip, const std::string& flash) {
    OpenBench(OneCameraBench(CameraJson(chip, flash)));
    xu_ = Xu();
    ASSERT_EQ(xu_.Set(9, {1}), 0);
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

// The part's record lists what reached the memory, in order: an erase of the sector, then one
// program per 256-byte page; an erase with an opcode the part lacks changed nothing and is not
// listed.
TEST_F(FlashTest, TheOperationRecordListsErasesAndProgramsInOrder) {
  Open("5306", R"({"part": "W25X10CL"})");
  xu_.UploadCommands(kClass0Commands);
  WithCamera([](sim::SimCamera& c) { c.Flash().RecordOperations(true); });
  ASSERT_EQ(xu_.Set32(13, 0x2000), 0);
  ASSERT_EQ(xu_.Set32(14, 0x2000), 0);
  ASSERT_EQ(xu_.Set(15, Block(4096, 9)), 0);
  xu_.UploadCommands(kClass2Commands);
  ASSERT_EQ(xu_.Set32(13, 0x2000), 0);
  using Op = sim::FlashOperation;
  std::vector<Op> expected = {{Op::Kind::Erase, 0x2000, 4096}};
  for (uint32_t page = 0x2000; page < 0x3000; page += 256) expected.push_back({Op::Kind::Program, page, 256});
  EXPECT_EQ(WithCamera([](sim::SimCamera& c) { return c.Flash().Operations(); }), expected);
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

TEST_F(FlashTest, ThirtyTwoBytePagesNeedTheSplitLayoutOrProgramModeTwo) {
  // The split layout: unit n of buffer A carries data[64n, 64n+32) in its second half, sent
  // at the sector; buffer B carries data[64n+32, 64n+64) there, sent 32 bytes further on.
  const auto data = Block(4096, 0x21);
  std::vector<uint8_t> a(4096, 0xFF), b(4096, 0xFF);
  for (size_t n = 0; n < 64; ++n)
    for (size_t k = 0; k < 32; ++k) {
      a[64 * n + 32 + k] = data[64 * n + k];
      b[64 * n + 32 + k] = data[64 * n + 32 + k];
    }
  Open("5301", R"({"part": "MX25L5121E"})");
  xu_.UploadCommands(kClass0Commands);  // program mode 00: 64-byte operations
  ASSERT_EQ(xu_.Set32(14, 0x2000), 0);
  ASSERT_EQ(xu_.Set(15, a), 0);
  ASSERT_EQ(xu_.Set32(14, 0x2020), 0);
  ASSERT_EQ(xu_.Set(15, b), 0);
  EXPECT_EQ(Flash(0x2000, 4096), data);
  ASSERT_EQ(xu_.Set32(13, 0x3000), 0);
  ASSERT_EQ(xu_.Set32(14, 0x3000), 0);
  ASSERT_EQ(xu_.Set(15, data), 0);  // written as it stands, the page wrap spoils it
  EXPECT_NE(Flash(0x3000, 4096), data);

  Open("5306", R"({"part": "MX25L5121E"})");
  auto mode2 = kClass0Commands;
  mode2[12] = 0x02;
  xu_.UploadCommands(mode2);
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  ASSERT_EQ(xu_.Set(15, data), 0);
  EXPECT_EQ(Flash(0x1000, 4096), data);
}

TEST_F(FlashTest, CountByteOnlyOnTheChipThatUsesIt) {
  std::vector<uint8_t> buffer(64, 0xFF);
  buffer[0] = 5;
  for (int i = 1; i <= 5; ++i) buffer[i] = static_cast<uint8_t>(0x10 * i);
  Open("5303", R"({"part": "W25X10CL"})");
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x1234), 0);
  ASSERT_EQ(xu_.Set(22, buffer), 0);
  EXPECT_EQ(Flash(0x1234, 6), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0xFF}));
  std::vector<uint8_t> back(64);
  ASSERT_EQ(xu_.Get(22, &back), 0);
  EXPECT_EQ(back[4], 0x50);

  Open("5306", R"({"part": "W25X10CL"})");
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x1234), 0);
  ASSERT_EQ(xu_.Set(22, buffer), 0);
  EXPECT_EQ(Flash(0x1234, 6), (std::vector<uint8_t>{0x05, 0x10, 0x20, 0x30, 0x40, 0x50}));
}

TEST_F(FlashTest, AddressesPastThePartWrapToItsStart) {
  Open("5306", R"({"part": "W25X05CL"})");  // 64 KiB
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x10100), 0);
  ASSERT_EQ(xu_.Set(22, Block(64, 0x30)), 0);
  EXPECT_EQ(Flash(0x100, 64), Block(64, 0x30));
  std::vector<uint8_t> back(4096);
  ASSERT_EQ(xu_.Set32(14, 0x10000), 0);
  ASSERT_EQ(xu_.Get(15, &back), 0);  // a dump that runs past the part's end
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 0x100, back.begin() + 0x140), Block(64, 0x30)) << "read wraps too";
  ASSERT_EQ(xu_.Set32(13, 0x30000), 0);  // sector 0 again
  EXPECT_EQ(Flash(0x100, 64), std::vector<uint8_t>(64, 0xFF));
}

TEST_F(FlashTest, MemoryWindowAnswersFlashBytesReversed) {
  Open("5307", R"({"part": "GD25Q16C"})");
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x100), 0);
  ASSERT_EQ(xu_.Set(22, Block(64, 0x40)), 0);
  ASSERT_EQ(xu_.Set32(26, 0x00800100), 0);
  std::vector<uint8_t> word(4);
  ASSERT_EQ(xu_.Get(27, &word), 0);
  const auto bytes = Block(4, 0x40);
  EXPECT_EQ(word, (std::vector<uint8_t>{bytes[3], bytes[2], bytes[1], bytes[0]}));
}

TEST_F(FlashTest, CustomPartAnswersAndUnderstandsOnlyItsOwnInstructions) {
  Open("5306", R"({"part": "custom", "jedec": "C8 40 16", "size": "0x400000",
                   "commands": "03 0B 05 06 04 D7 D8 C7 02 FF FF 01"})");
  ASSERT_EQ(xu_.Set(7, {13}), 0);
  ASSERT_EQ(xu_.Set(8, {0x9F}), 0);
  std::vector<uint8_t> answer(3);
  ASSERT_EQ(xu_.Get(23, &answer), 0);
  EXPECT_EQ(answer, (std::vector<uint8_t>{0xC8, 0x40, 0x16}));
  EXPECT_EQ(Bench().FlashContents(0).size(), 0x400000u);
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x3FF000), 0);
  ASSERT_EQ(xu_.Set(15, Block(4096, 4)), 0);
  ASSERT_EQ(xu_.Set32(13, 0x3FF000), 0);
  EXPECT_EQ(Flash(0x3FF000, 4096), Block(4096, 4)) << "0x20 is not this part's sector erase";
  xu_.UploadCommands(kClass2Commands);
  ASSERT_EQ(xu_.Set32(13, 0x3FF000), 0);
  EXPECT_EQ(Flash(0x3FF000, 4096), std::vector<uint8_t>(4096, 0xFF));
}

// Most chips write their flash only in ISP mode: until 9 <- 1, erase and program requests
// succeed and change nothing. The flag is off again after every power-up.
TEST_F(BenchTest, EraseAndProgramNeedTheIspFlagOnTheChipsThatHaveIt) {
  const std::pair<const char*, bool> cases[] = {
      {"older-6x", true}, {"older-9x", true}, {"5301", true},  {"5302", true},  {"5303", true},  {"5304", true},
      {"5305", true},     {"5306", false},    {"5307", false}, {"5308", true},  {"5309", true},  {"5310", false},
  };
  for (auto [chip, needsIsp] : cases) {
    SCOPED_TRACE(chip);
    OpenBench(OneCameraBench(CameraJson(chip, R"({"part": "W25X10CL"})")));
    XuClient xu = Xu();
    const bool addressedProgram = std::string(chip) != "5305";  // there 22 addresses code memory
    uint32_t block = 0;
    ASSERT_EQ(xu.Length(15, &block), hr::kMoreData);
    Bench().WithCamera(0, [](sim::SimCamera& c) { std::fill_n(c.Flash().Memory().begin() + 0x1000, 4096, 0x00); });
    auto writeAll = [&] {
      EXPECT_EQ(xu.Set32(13, 0x1000), 0);
      EXPECT_EQ(xu.Set32(14, 0x3000), 0);
      EXPECT_EQ(xu.Set(15, std::vector<uint8_t>(block, 0x00)), 0);
      EXPECT_EQ(xu.Set32(14, 0x5000), 0);
      if (addressedProgram) {
        EXPECT_EQ(xu.Set(22, std::vector<uint8_t>(64, 0x10)), 0);
      }
    };
    auto isp = [&] {
      std::vector<uint8_t> flag(1);
      EXPECT_EQ(xu.Get(9, &flag), 0);
      return flag[0];
    };
    // Whether the erase, the program through 15 and the one through 22 reached the flash.
    auto written = [&] {
      const auto flash = Bench().FlashContents(0);
      std::vector<bool> done = {flash[0x1000] == 0xFF, flash[0x3000] == 0x00};
      if (addressedProgram) done.push_back(flash[0x5000] == 0x10);
      return done;
    };
    const size_t paths = addressedProgram ? 3 : 2;
    EXPECT_EQ(isp(), 0);
    writeAll();
    EXPECT_EQ(written(), std::vector<bool>(paths, !needsIsp));
    ASSERT_EQ(xu.Set(9, {1}), 0);
    EXPECT_EQ(isp(), 1);
    writeAll();
    EXPECT_EQ(written(), std::vector<bool>(paths, true));
    Bench().Disconnect(0);
    Bench().Reconnect(0);
    xu = Xu();
    EXPECT_EQ(isp(), 0) << "off after a power-up";
  }
}

// The controller polls the part with the uploaded status-read instruction until the write is
// done. With a wrong one it never sees the part ready: it gives up after its poll limit and
// the request fails; what the part already did stays, the operations after it never happen.
TEST_F(FlashTest, WrongStatusReadInstructionFailsEraseAndProgram) {
  Open("5306", R"({"part": "W25X10CL"})");
  auto& clock = dynamic_cast<platform::VirtualClock&>(platform::GetClock());
  auto wrongRdsr = kClass0Commands;
  for (uint8_t rdsr : {0xFF, 0x35}) {
    SCOPED_TRACE(int(rdsr));
    wrongRdsr[2] = rdsr;
    xu_.UploadCommands(wrongRdsr);
    ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
    const uint64_t before = clock.ElapsedMicroseconds();
    EXPECT_EQ(xu_.Set(15, Block(4096, 0x21)), sim::kStall);
    const uint64_t spent = clock.ElapsedMicroseconds() - before;
    EXPECT_GE(spent, 500000u) << "the poll limit";
    EXPECT_LT(spent, 510000u);
    const auto flash = Flash(0x1000, 4096);
    EXPECT_EQ(std::vector<uint8_t>(flash.begin(), flash.begin() + 256), Block(256, 0x21)) << "the first page was programmed";
    EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 256, flash.end()), std::vector<uint8_t>(4096 - 256, 0xFF));
    EXPECT_EQ(xu_.Set32(13, 0x1000), sim::kStall);
    EXPECT_EQ(Flash(0x1000, 4096), std::vector<uint8_t>(4096, 0xFF)) << "the part erased; the controller never saw it";
  }
  xu_.UploadCommands(kClass0Commands);
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  EXPECT_EQ(xu_.Set(15, Block(4096, 0x21)), 0);
  EXPECT_EQ(Flash(0x1000, 4096), Block(4096, 0x21));
}

}  // namespace
}  // namespace zarvex::test
