// Bench files: errors that name the file and the field, texts, files that are not read, flash
// files of the wrong size, and flash contents that survive closing and reopening the bench.
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include "support/bench_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/whole_file.h"
#include "sim/usb_descriptors.h"

namespace zarvex::test {
namespace {

// A bench text that Open must refuse, and the text its error must hold after the file name.
struct BadBench {
  std::string json;
  const char* field;  // text the message must hold after the file name
};

// BenchRig supplies WriteBench, which puts the text in a file and returns its path.
class BenchFileErrors : public ::testing::TestWithParam<BadBench>, public BenchRig {};

TEST_P(BenchFileErrors, NameTheFileAndTheField) {
  std::string error;
  const std::string path = WriteBench(GetParam().json);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(platform::bench::Open(path, &error), nullptr);
  // rfind(..., 0) == 0 is a starts-with test: the message must begin with the path and ": ".
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
}

// The pieces are adjacent string literals and merge at compile time; where the argument adds
// std::string parts, the outer literals join its first and last piece and operator+ builds the
// rest.
#define CAMERA_AT_PORT_1(camera) R"({"hostControllers": [{"attached": [{"port": 1, "camera": )" camera "}]}]}"
// Expected texts are matched as substrings, so some give the full path from hostControllers and
// some only its tail; a part given as the number 76 still shows quoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchFileErrors,
    ::testing::Values(
        BadBench{R"({"hostControllers": [)", "not valid JSON"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5399", "flash": {"part": "W25X10CL"}})"),
                 "hostControllers[0].attached[0].camera.chip: unknown chip \"5399\""},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "W99X"}})"),
                 "hostControllers[0].attached[0].camera.flash.part: unknown flash part \"W99X\""},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": 76}})"),
                 "camera.flash.part: unknown flash part \"76\""},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "W25X10CL"},
                                      "faults": [{"selector": "XU_NOPE", "status": "fail"}]})"),
                 "camera.faults[0].selector: unknown selector \"XU_NOPE\""},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "W25X10CL"}, "colour": 1})"),
                 "camera.colour: unknown field"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303"})"), "camera.flash: missing"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5304", "flash": {"part": "W25X10CL"}, "firmwareTags": ["FWP0"]})"),
                 "camera.firmwareTags: expected \"FWPO\" or \"DELL\""},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "custom", "jedec": "C8 40"}})"),
                 "camera.flash.jedec: expected three hexadecimal bytes"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "vid": "0x1G", "flash": {"part": "W25X10CL"}})"),
                 "camera.vid: not a number"},
        BadBench{R"({"hostControllers": [{"attached": [{"port": 9, "hub": {}}]}]})",
                 "hostControllers[0].attached[0].port: no port 9 on a hub of 4"},
        // Texts are UTF-8 and device texts Latin-1: a wider character is refused, not split.
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "product": "Cam\u00e9ra \u2603", "flash": {"part": "W25X10CL"}})"),
                 "camera.product: character U+2603 is outside Latin-1"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "identity": {"friendlyName": "Line \u20ac"},
                                      "flash": {"part": "W25X10CL"}})"),
                 "camera.identity.friendlyName: character U+20AC is outside Latin-1"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "custom", "name": "\ud83d\ude00"}})"),
                 "camera.flash.name: character U+1F600 is outside Latin-1"},
        // A string descriptor holds 126 characters: one more is refused, not cut.
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "serial": ")" + std::string(127, 'S') +
                                  R"(", "flash": {"part": "W25X10CL"}})"),
                 "camera.serial: 127 characters, more than the 126 a USB string descriptor carries"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": ")" + std::string(127, 'i') + R"(", "chip": "5303", "flash": {"part": "W25X10CL"}})"),
                 "camera.id: more than 126 characters"},
        // Five external hub tiers below the root hub, as USB allows, and no sixth.
        BadBench{R"({"hostControllers": [{"attached": [{"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [
                   {"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [
                   {"port": 1, "hub": {}}]}}]}}]}}]}}]}}]}]})",
                 "attached[0].hub.attached[0].hub: a sixth tier of external hubs; USB allows five"}));

TEST_F(BenchTest, TextsAreLatin1CharacterForCharacterUpToTheDescriptorLimit) {
  // Five hub tiers, the most that is accepted, with the camera on port 2 of the deepest; the
  // product's two non-ASCII characters and a 126-character serial are taken as they are.
  OpenBench(R"({"hostControllers": [{"attached": [{"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [
              {"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [{"port": 1, "hub": {"attached": [
              {"port": 2, "camera": {"id": "a", "chip": "5303", "product": "Cam\u00e9ra \u00bd", "serial": ")" +
            std::string(126, 'S') + R"(", "flash": {"part": "W25X10CL"}}}]}}]}}]}}]}}]}}]}]})");
  EXPECT_EQ(Bench().Config(0).product, "Cam\xE9ra \xBD");
  std::vector<uint8_t> descriptor;
  // Descriptor 2 carries the product: 8 characters give bLength 2 + 8 × 2 = 18, type 3, then each
  // Latin-1 byte followed by a zero byte.
  ASSERT_TRUE(sim::CameraStringDescriptor(Bench().Config(0), 2, &descriptor));
  EXPECT_EQ(descriptor, (std::vector<uint8_t>{18, 3, 'C', 0, 'a', 0, 'm', 0, 0xE9, 0, 'r', 0, 'a', 0, ' ', 0, 0xBD, 0}));
  ASSERT_TRUE(sim::CameraStringDescriptor(Bench().Config(0), 3, &descriptor));
  // The 126-character serial fills 2 + 126 × 2 = 254 bytes, which still fits the one-byte length.
  EXPECT_EQ(descriptor.size(), 254u);
  EXPECT_EQ(descriptor[0], 254);
}

// A device, a pipe or a huge file is refused by name before it is read.
TEST(BenchFileReading, OnlyARegularFileOfAtMost16MiBIsRead) {
  std::string error;
  // The file starts as unfinished JSON and is then grown past the limit, so the refusal can only
  // come from the size check, before any parse.
  const std::string huge = sim::WriteBenchToScratch("{\"comment\": \"", &error);
  ASSERT_FALSE(huge.empty()) << error;
  std::filesystem::resize_file(huge, platform::kWholeFileLimit + 1);
  // The scratch folder doubles as the directory case and the parent of the missing file, and is
  // removed by hand at the end.
  const std::string folder = std::filesystem::path(huge).parent_path().string();
  struct Case {
    std::string path, reason;
  } cases[] = {
      {huge, "larger than 16 MiB"},
      {"/dev/null", "not a regular file"},
      {folder, "Is a directory"},
      {folder + "/absent.json", "No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::bench::Open(c.path, &error), nullptr) << c.path;
    EXPECT_EQ(error, c.path + ": cannot read the bench file: " + c.reason);
  }
  std::filesystem::remove_all(folder);
}

TEST_F(BenchTest, NumberTextsAreDecimalUnlessMarkedHexadecimal) {
  // bcdDevice "0412" reads as decimal 412, pid "0x0412" as 1042, and the register value "070" as
  // 70.
  OpenBench(OneCameraBench(R"({"id": "a", "chip": "5303", "bcdDevice": "0412", "pid": "0x0412",
                               "registers": {"0x0700": "070"}, "flash": {"part": "W25X10CL"}})"));
  EXPECT_EQ(Bench().Config(0).bcdDevice, 412) << "a leading zero does not make it octal";
  EXPECT_EQ(Bench().Config(0).pid, 0x0412);
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Register(0x0700); }), 70);
}

class PersistenceTest : public BenchTest {
 protected:
  // One 5306 with a W25X05CL, whose 64 KiB the size checks below expect; flashFile_ is the path
  // the bench chose for its flash.
  void SetUp() override {
    OpenBench(OneCameraBench(R"({"id": "cam", "chip": "5306", "flash": {"part": "W25X05CL"}})"));
    flashFile_ = Bench().Config(0).flashFile;
  }
  std::string flashFile_;
};

TEST_F(PersistenceTest, FlashSurvivesReopeningAndAWrongSizedFileIsRefused) {
  // The bench places the flash file in the bench file's own folder.
  EXPECT_EQ(std::filesystem::path(flashFile_).parent_path(), std::filesystem::path(BenchPath()).parent_path());
  XuClient xu = Xu();
  xu.UploadCommands(kClass0Commands);
  std::vector<uint8_t> block(4096);
  // i * 13 kept to a byte repeats only every 256 bytes (i = 20 gives 260, stored as 4), so an
  // offset error in the write shows as a mismatch.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(xu.Set32(14, 0x3000), 0);
  ASSERT_EQ(xu.Set(15, block), 0);
  Reopen();  // the old owner writes the flash back as it goes
  auto flash = Bench().FlashContents(0);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x3000, flash.begin() + 0x4000), block);
  // The file keeps the part's size, 0x10000 = 65,536 bytes, after being written back.
  EXPECT_EQ(std::filesystem::file_size(flashFile_), 0x10000u);

  // The status register is non-volatile as well: block protection stays set across runs.
  xu = Xu();
  // The same register sequence as in the status test below, ending with status value 0x1C; only
  // those bits are compared after the reopen.
  for (auto [reg, value] : {std::pair<uint16_t, uint8_t>{0x2020, 0x80}, {0x2025, 0}, {0x2022, 0x06}, {0x2025, 2},
                            {0x2025, 0}, {0x2022, 0x01}, {0x2022, 0x1C}, {0x2025, 2}})
    ASSERT_EQ(xu.WriteRegister(reg, value), 0);
  Reopen();
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Flash().Status(); }) & 0x1C, 0x1C);

  std::string error;
  // The fixture still has the bench open, so a second Open of the same bench file must be refused.
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr) << "a second bench over the same files";
  EXPECT_EQ(error, BenchPath() + ": the bench is already open (in this or another program)");

  // After Uninstall the bench is closed, so the following Opens reach the flash file checks.
  Uninstall();
  // 0x8000 = 32,768 bytes, half the part, must be refused and the file left as it is.
  std::filesystem::resize_file(flashFile_, 0x8000);
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr);
  EXPECT_EQ(error.rfind(flashFile_ + ": holds 32768 bytes", 0), 0u) << error;
  EXPECT_EQ(std::filesystem::file_size(flashFile_), 0x8000u) << "never truncated or rewritten";

  // A flash file larger than the part, or one that is no file at all, is never read.
  std::filesystem::resize_file(flashFile_, 0x10001);
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr);
  EXPECT_EQ(error.rfind(flashFile_ + ": holds more bytes but camera \"cam\" has a", 0), 0u) << error;
  std::filesystem::remove(flashFile_);
  // A link to /dev/zero exists as a path but is refused as not a regular file.
  std::filesystem::create_symlink("/dev/zero", flashFile_);
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr);
  EXPECT_EQ(error, flashFile_ + ": cannot read the flash file of camera \"cam\": not a regular file");
}

// Each run powers the bench up afresh: registers start from the chip's preset, while the
// flash and its status register (above) carry over.
TEST_F(PersistenceTest, RegistersDoNotSurviveReopening) {
  const uint8_t preset = Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Register(0x0700); });
  // XOR with 0x5A flips four bits, so the written value always differs from the preset: a preset
  // of 0x00 becomes 0x5A.
  ASSERT_EQ(Xu().WriteRegister(0x0700, static_cast<uint8_t>(preset ^ 0x5A)), 0);
  ASSERT_EQ(Xu().ReadRegister(0x0700), preset ^ 0x5A);
  Reopen();
  EXPECT_EQ(Xu().ReadRegister(0x0700), preset);
}

// A status register that cannot be written whole to its file is reported, and the short copy
// never replaces the old file (the two bytes fail only when the stream is closed).
TEST_F(BenchTest, StatusThatCannotBeWrittenWholeIsReportedAndKeepsTheOldFile) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5306", "flash": {"part": "W25X05CL"}})"));
  XuClient xu = Xu();
  // Replays the register sequence with value as the new status; each write must return 0.
  auto writeStatus = [&](uint8_t value) {
    for (auto [reg, v] : {std::pair<uint16_t, uint8_t>{0x2020, 0x80}, {0x2025, 0}, {0x2022, 0x06}, {0x2025, 2},
                          {0x2025, 0}, {0x2022, 0x01}, {0x2022, value}, {0x2025, 2}})
      ASSERT_EQ(xu.WriteRegister(reg, v), 0);
  };
  // The status register lives in its own two-byte file next to the flash file, named with a
  // .status suffix.
  const std::string file = Bench().Config(0).flashFile + ".status";
  writeStatus(0x1C);
  std::string error;
  // The first flush succeeds and writes the two-byte file that the failed flush must later leave
  // alone.
  ASSERT_TRUE(Bench().Flush(&error)) << error;
  ASSERT_EQ(std::filesystem::file_size(file), 2u);

  platform::Sleep(20);  // the part finishes the first status write
  writeStatus(0x04);
  // The new status is waiting to be written, so the next Flush has something to write.
  ASSERT_TRUE(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Flash().StatusDirty(); }));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // With a file size limit of 1 byte, writing the two bytes exceeds it; SIGXFSZ is ignored so the
  // write fails with an error instead of ending the process.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool flushed = Bench().Flush(&error);
  // The limit and the handler are restored right after the flush, before any later file write.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(flushed);
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size(file), 2u) << "the old file stays whole";
}

}  // namespace
}  // namespace zarvex::test
