// The chips' own download engines: checksum over every byte including padding, erase on
// sector entry and the header held back until the download is finished (5303), the command
// list and the pointer registers with AND-only programming (5305).
#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

class DownloadTest : public BenchTest {
 protected:
  // Opens one camera with a W25X10CL part, uploads the class-0 command table, and enters ISP mode
  // through control 9. The tests then write old contents through controls 14 and 15.
  void Open(const std::string& chip) {
    OpenBench(OneCameraBench(CameraJson(chip, R"({"part": "W25X10CL"})")));
    xu_ = Xu();
    xu_.UploadCommands(kClass0Commands);
    ASSERT_EQ(xu_.Set(9, {1}), 0);  // ISP (download) mode, so the old contents below can be written
  }
  // Reads one byte from control 11. Both tests compare it with the XOR of every byte sent through
  // control 10.
  uint8_t Checksum() {
    std::vector<uint8_t> v(1);
    EXPECT_EQ(xu_.Get(11, &v), 0);
    return v[0];
  }
  XuClient xu_;
};

// Byte i is (i * 31 + 7) mod 256, for example 7, 38, 69, and 30 at i = 9. The odd multiplier keeps
// 256 consecutive bytes distinct.
std::vector<uint8_t> Image(size_t n) {
  std::vector<uint8_t> image(n);
  for (size_t i = 0; i < n; ++i) image[i] = static_cast<uint8_t>(i * 31 + 7);
  return image;
}

TEST_F(DownloadTest, SectorEngineHoldsTheHeaderBackUntilTheDownloadIsFinished) {
  Open("5303");
  // Control 14 sets the address and control 15 writes zeros at 0 and 0x1000, so the image can
  // appear only if its sectors are erased on entry.
  ASSERT_EQ(xu_.Set32(14, 0), 0);  // old contents everywhere the image goes
  ASSERT_EQ(xu_.Set(15, std::vector<uint8_t>(1024, 0x00)), 0);
  ASSERT_EQ(xu_.Set32(14, 0x1000), 0);
  ASSERT_EQ(xu_.Set(15, std::vector<uint8_t>(1024, 0x00)), 0);

  // 5020 bytes make five 1024-byte chunks, and the last one is padded with 100 bytes of 0xFF.
  const auto image = Image(5 * 1024 - 100);
  uint8_t expected = 0;
  ASSERT_EQ(xu_.Set(9, {1}), 0);
  for (size_t at = 0; at < image.size(); at += 1024) {
    std::vector<uint8_t> chunk(1024, 0xFF);
    std::copy(image.begin() + at, image.begin() + std::min(image.size(), at + 1024), chunk.begin());
    for (uint8_t b : chunk) expected ^= b;
    ASSERT_EQ(xu_.Set(10, chunk), 0);
  }
  EXPECT_EQ(Checksum(), expected) << "padding counts";
  // The first sector reads erased rather than zero (it was erased on entry), but the header is
  // held back.
  EXPECT_EQ(Flash(0, 1024), std::vector<uint8_t>(1024, 0xFF)) << "no header before the finish";
  EXPECT_EQ(Flash(1024, image.size() - 1024), std::vector<uint8_t>(image.begin() + 1024, image.end()));
  // Control 12 finishes the download, which writes the held header. Afterwards control 10 stalls
  // outside download mode.
  ASSERT_EQ(xu_.Set(12, {1}), 0);
  ASSERT_EQ(xu_.Set(9, {0}), 0);
  EXPECT_EQ(Flash(0, image.size()), image);
  EXPECT_EQ(xu_.Set(10, std::vector<uint8_t>(1024, 0)), sim::kStall) << "not in download mode";
}

TEST_F(DownloadTest, CommandListEngineErasesOnceAndThenOnlyClearsBits) {
  Open("5305");
  const std::vector<uint8_t> list = {0x05, 0x55, 0xAA, 0x02, 0xAA, 0x55, 0x05, 0x55, 0x80, 0x05, 0x55, 0xAA, 0x02, 0xAA,
                                     0x55, 0x05, 0x55, 0x10, 0x05, 0x55, 0xAA, 0x02, 0xAA, 0x55, 0x05, 0x55, 0xA0};
  ASSERT_EQ(xu_.Set(9, {1}), 0);
  ASSERT_EQ(xu_.Set(24, list), 0);
  // 0x2400 bytes make exactly nine chunks, so there is no padding here.
  auto image = Image(0x2400);
  // The same invalid application marker that makes the boot rule stop at BootLoader.
  image[0x2000] = 0xFB, image[0x2001] = 0xF5, image[0x2002] = 0xFE;
  uint8_t expected = 0;
  for (size_t at = 0; at < image.size(); at += 1024) {
    std::vector<uint8_t> chunk(image.begin() + at, image.begin() + at + 1024);
    for (uint8_t b : chunk) expected ^= b;
    ASSERT_EQ(xu_.Set(10, chunk), 0);
  }
  EXPECT_EQ(Checksum(), expected);
  EXPECT_EQ(Flash(0, image.size()), image);
  EXPECT_EQ(Flash(0x2400, 16), std::vector<uint8_t>(16, 0xFF)) << "erased by the command list";
  // The pointer registers 0x0C/0x0D aim the next chunk at 0x2000.
  ASSERT_EQ(xu_.WriteRegister(0x0C, 0x20), 0);
  ASSERT_EQ(xu_.WriteRegister(0x0D, 0x00), 0);
  std::vector<uint8_t> marked(image.begin() + 0x2000, image.begin() + 0x2400);
  // 'Z', 'E' and 'P' only clear bits of 0xFB, 0xF5 and 0xFE, and the rest of the chunk repeats the
  // existing bytes. The write therefore lands without another erase.
  marked[0] = 'Z', marked[1] = 'E', marked[2] = 'P';
  ASSERT_EQ(xu_.Set(10, marked), 0);
  EXPECT_EQ(Flash(0x2000, 3), (std::vector<uint8_t>{'Z', 'E', 'P'}));
}

}  // namespace
}  // namespace zarvex::test
