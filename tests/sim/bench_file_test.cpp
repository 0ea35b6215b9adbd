// Bench files: errors that name the file and the field, flash files of the wrong size, and
// flash contents that survive closing and reopening the bench.
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

#include "support/bench_fixture.h"
#include "platform/os/clock.h"

namespace zarvex::test {
namespace {

struct BadBench {
  const char* json;
  const char* field;  // text the message must hold after the file name
};

class BenchFileErrors : public ::testing::TestWithParam<BadBench>, public BenchRig {};

TEST_P(BenchFileErrors, NameTheFileAndTheField) {
  std::string error;
  const std::string path = WriteBench(GetParam().json);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(platform::bench::Open(path, &error), nullptr);
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
}

#define CAMERA_AT_PORT_1(camera) R"({"hostControllers": [{"attached": [{"port": 1, "camera": )" camera "}]}]}"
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
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "flash": {"part": "custom", "jedec": "C8 40"}})"),
                 "camera.flash.jedec: expected three hexadecimal bytes"},
        BadBench{CAMERA_AT_PORT_1(R"({"id": "a", "chip": "5303", "vid": "0x1G", "flash": {"part": "W25X10CL"}})"),
                 "camera.vid: not a number"},
        BadBench{R"({"hostControllers": [{"attached": [{"port": 9, "hub": {}}]}]})",
                 "hostControllers[0].attached[0].port: no port 9 on a hub of 4"}));

TEST_F(BenchTest, NumberTextsAreDecimalUnlessMarkedHexadecimal) {
  OpenBench(OneCameraBench(R"({"id": "a", "chip": "5303", "bcdDevice": "0412", "pid": "0x0412",
                               "registers": {"0x0700": "070"}, "flash": {"part": "W25X10CL"}})"));
  EXPECT_EQ(Bench().Config(0).bcdDevice, 412) << "a leading zero does not make it octal";
  EXPECT_EQ(Bench().Config(0).pid, 0x0412);
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Register(0x0700); }), 70);
}

class PersistenceTest : public BenchTest {
 protected:
  void SetUp() override {
    OpenBench(OneCameraBench(R"({"id": "cam", "chip": "5306", "flash": {"part": "W25X05CL"}})"));
    flashFile_ = Bench().Config(0).flashFile;
  }
  std::string flashFile_;
};

TEST_F(PersistenceTest, FlashSurvivesReopeningAndAWrongSizedFileIsRefused) {
  EXPECT_EQ(std::filesystem::path(flashFile_).parent_path(), std::filesystem::path(BenchPath()).parent_path());
  XuClient xu = Xu();
  xu.UploadCommands(kClass0Commands);
  std::vector<uint8_t> block(4096);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 13);
  ASSERT_EQ(xu.Set32(14, 0x3000), 0);
  ASSERT_EQ(xu.Set(15, block), 0);
  Reopen();  // the old owner writes the flash back as it goes
  auto flash = Bench().FlashContents(0);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 0x3000, flash.begin() + 0x4000), block);
  EXPECT_EQ(std::filesystem::file_size(flashFile_), 0x10000u);

  // The status register is non-volatile as well: block protection stays set across runs.
  xu = Xu();
  for (auto [reg, value] : {std::pair<uint16_t, uint8_t>{0x2020, 0x80}, {0x2025, 0}, {0x2022, 0x06}, {0x2025, 2},
                            {0x2025, 0}, {0x2022, 0x01}, {0x2022, 0x1C}, {0x2025, 2}})
    ASSERT_EQ(xu.WriteRegister(reg, value), 0);
  Reopen();
  EXPECT_EQ(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Flash().Status(); }) & 0x1C, 0x1C);

  std::string error;
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr) << "a second bench over the same files";
  EXPECT_EQ(error, BenchPath() + ": the bench is already open (in this or another program)");

  Uninstall();
  std::filesystem::resize_file(flashFile_, 0x8000);
  EXPECT_EQ(platform::bench::Open(BenchPath(), &error), nullptr);
  EXPECT_EQ(error.rfind(flashFile_ + ": holds 32768 bytes", 0), 0u) << error;
  EXPECT_EQ(std::filesystem::file_size(flashFile_), 0x8000u) << "never truncated or rewritten";
}

// A status register that cannot be written whole to its file is reported, and the short copy
// never replaces the old file (the two bytes fail only when the stream is closed).
TEST_F(BenchTest, StatusThatCannotBeWrittenWholeIsReportedAndKeepsTheOldFile) {
  OpenBench(OneCameraBench(R"({"id": "c", "chip": "5306", "flash": {"part": "W25X05CL"}})"));
  XuClient xu = Xu();
  auto writeStatus = [&](uint8_t value) {
    for (auto [reg, v] : {std::pair<uint16_t, uint8_t>{0x2020, 0x80}, {0x2025, 0}, {0x2022, 0x06}, {0x2025, 2},
                          {0x2025, 0}, {0x2022, 0x01}, {0x2022, value}, {0x2025, 2}})
      ASSERT_EQ(xu.WriteRegister(reg, v), 0);
  };
  const std::string file = Bench().Config(0).flashFile + ".status";
  writeStatus(0x1C);
  std::string error;
  ASSERT_TRUE(Bench().Flush(&error)) << error;
  ASSERT_EQ(std::filesystem::file_size(file), 2u);

  platform::Sleep(20);  // the part finishes the first status write
  writeStatus(0x04);
  ASSERT_TRUE(Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Flash().StatusDirty(); }));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool flushed = Bench().Flush(&error);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(flushed);
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_EQ(std::filesystem::file_size(file), 2u) << "the old file stays whole";
}

}  // namespace
}  // namespace zarvex::test
