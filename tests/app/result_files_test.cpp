/*
 * Tests result reporting: result texts and exit statuses, the CR LF translation of text bound for
 * disk, the Result.txt, Log.txt, StressTest.txt and dated log files, and console printing of log
 * lines. ResultFilesTest points the program directory at a scratch folder and installs a virtual
 * clock set to a fixed local time, so file names and stamps are the same on each run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/reporting/console_surface.h"
#include "app/reporting/file_output.h"
#include "app/reporting/result_codes.h"
#include "app/reporting/result_files.h"
#include "app/reporting/station_log.h"
#include "platform/os/clock.h"
#include "station_fixture.h"

namespace zarvex::app {
namespace {

TEST(ResultCodes, TextsAndExitStatuses) {
  struct Case {
    int code;
    const char* text;
    int exit;
  } cases[] = {
      {0, "Success", 0},
      {1, "Download fail", 1},
      {3, "Erase fail", 3},
      {9, "FW load fail", 9},
      {10, "Device has been protected", 10},
      {11, "Update string fail", 11},
      {12, "", 12},
      {30, "", 30},
      {31, "Device not found", 31},
      {101, "Cannot find Manufacturer in EMES folder", 101},
      // The system keeps eight bits of an exit status; no failure may come out as 0.
      {0x5566, "Unknown error", 0x66},
      {0x5567, "User abort", 0x67},
      {256, "", 255},
      {-1, "", 255},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(ResultText(c.code), c.text) << c.code;
    // Where the low byte is nonzero it is the status, as 0x5566 gives 0x66; 256 has a low byte of
    // 0, so the table expects 255 instead.
    EXPECT_EQ(ExitStatusFor(c.code), c.exit) << c.code;
  }
}

TEST(TextMode, EveryLineFeedReachesTheDiskAsCrLf) {
  // A \r is put before every \n even when one is already there, so an existing \r\n becomes
  // \r\r\n, the form the later file checks expect.
  EXPECT_EQ(TextModeBytes("PASS,\r\n0,Success\r\n"), "PASS,\r\r\n0,Success\r\r\n");
  EXPECT_EQ(TextModeBytes("a\nb"), "a\r\nb");
  EXPECT_EQ(TextModeBytes(""), "");
}

class ResultFilesTest : public StationDirTest {
 protected:
  void SetUp() override {
    StationDirTest::SetUp();
    // The clock in use is saved before the virtual one is installed, so TearDown can put it back
    // for tests that follow.
    previous_ = &platform::GetClock();
    platform::SetClock(&clock_);
    platform::LocalTime base;
    base.year = 2026;
    base.month = 3;
    base.day = 7;
    base.hour = 9;
    base.minute = 5;
    base.second = 4;
    clock_.SetBase(base);
  }
  void TearDown() override {
    platform::SetClock(previous_);
    StationDirTest::TearDown();
  }
  size_t FileCount() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
  }
  platform::VirtualClock clock_;
  platform::Clock* previous_ = nullptr;
};

TEST_F(ResultFilesTest, ResultFileHoldsTheCodeAloneAndIsReplacedWhole) {
  WriteResultFile(101);
  WriteResultFile(9);
  EXPECT_EQ(dir_.Read("Result.txt"), "9");
  WriteResultFile(0x5566);
  // 0x5566 is stored in decimal, 21862, with no line end after it.
  EXPECT_EQ(dir_.Read("Result.txt"), "21862");
  EXPECT_EQ(FileCount(), 1u) << "no temporary file stays behind";
}

TEST_F(ResultFilesTest, AReaderOfTheOldResultNeverSeesItChange) {
  WriteResultFile(21862);
  std::ifstream reader(dir_.File("Result.txt"), std::ios::binary);  // a line system mid-read
  WriteResultFile(0);
  // The reader opened before the second write still gets the old bytes, as expected when a new
  // file takes the old one's place rather than the old one being truncated and rewritten.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "21862") << "replaced, not rewritten in place";
  EXPECT_EQ(dir_.Read("Result.txt"), "0");
}

TEST_F(ResultFilesTest, AnOperationsEndWritesResultOnlyWhenUnattendedOrAskedFor) {
  struct Case {
    bool unattended;
    int outputResult, log;
    bool result, dated;
  } cases[] = {
      {false, 0, 0, false, false}, {false, 1, 0, true, false}, {true, 0, 0, true, false}, {false, 0, 1, false, true},
  };
  // Either unattended mode or OutputResult set is enough for Result.txt; only the log flag
  // produces the dated log. Files are removed first so one row's output cannot satisfy the next.
  for (const auto& c : cases) {
    std::filesystem::remove(ResultFilePath());
    std::filesystem::remove(DatedLogPath());
    WriteOperationEndFiles(1, c.unattended, c.outputResult, c.log, "Download Failed\r\n");
    EXPECT_EQ(std::filesystem::exists(ResultFilePath()), c.result) << c.unattended << c.outputResult << c.log;
    EXPECT_EQ(std::filesystem::exists(DatedLogPath()), c.dated) << c.unattended << c.outputResult << c.log;
  }
}

TEST_F(ResultFilesTest, LogEntriesAreStampedAndEndInTwoLineEnds) {
  AppendLogFile("Cannot open : fw.bin\r\n");
  // The stamps show this advance as 61 seconds, from 09:05:04 to 09:06:05.
  clock_.Advance(61'000'000);
  AppendLogFile("Device /index 3 not found.\r\n");
  // Each entry is stamped, then followed by one more \r\n, and text mode doubles the \r of both
  // line ends.
  EXPECT_EQ(dir_.Read("Log.txt"),
            "[2026/03/07 09:05:04] Cannot open : fw.bin\r\r\n\r\r\n"
            "[2026/03/07 09:06:05] Device /index 3 not found.\r\r\n\r\r\n");
}

TEST_F(ResultFilesTest, DatedLogCollectsTheWholePaneForTheDay) {
  WriteDatedLog("Start Download FW\r\n");
  WriteDatedLog("Start Download FW\r\nDownload Success\r\n");
  // The dated log is named from the clock's date, and each call appends the whole text given, so
  // the first line appears twice.
  EXPECT_EQ(DatedLogPath(), dir_.File("2026-03-07_VAZezuzoVadu.txt"));
  EXPECT_EQ(dir_.Read("2026-03-07_VAZezuzoVadu.txt"),
            "Start Download FW\r\r\nStart Download FW\r\r\nDownload Success\r\r\n");
}

TEST_F(ResultFilesTest, StationLogCopiesLinesToTheFilesOfTheRun) {
  RecordingSurface surface;
  StationLog log(&surface);
  log.Append("interactive\r\n");
  log.SetUnattended(true);
  log.Append("line\r\n");
  log.SetStressLogging(true);
  log.Append("cycle\r\n");
  // The surface gets every line, Log.txt only those appended after unattended is set,
  // StressTest.txt only those after stress logging is set; Pane holds what the surface got.
  EXPECT_EQ(surface.log, "interactive\r\nline\r\ncycle\r\n");
  EXPECT_EQ(log.Pane(), surface.log);
  EXPECT_EQ(dir_.Read("Log.txt"), "[2026/03/07 09:05:04] line\r\r\n\r\r\n[2026/03/07 09:05:04] cycle\r\r\n\r\r\n");
  EXPECT_EQ(dir_.Read("StressTest.txt"), "[2026/03/07 09:05:04] cycle\r\r\n\r\r\n");
}

TEST(ConsoleSurface, PrintsLogLinesWithTheSystemsLineEnds) {
  std::FILE* out = std::tmpfile();
  ConsoleSurface console(out);
  console.AppendLog("Start Download FW\r\n\tVid=0x0C45\r\n");
  console.AppendLog("\r\n");
  console.AppendLog("a lone \r stays");
  std::rewind(out);
  char buf[128] = {};
  std::string printed(buf, std::fread(buf, 1, sizeof buf, out));
  std::fclose(out);
  // \r\n is printed as \n, while a \r not followed by \n is kept.
  EXPECT_EQ(printed, "Start Download FW\n\tVid=0x0C45\n\na lone \r stays");
}

TEST_F(ResultFilesTest, AFileThatCannotBeWrittenIsSkippedQuietly) {
  // A program directory that does not exist makes each write fail without creating it, and
  // ReplaceFile reports false.
  platform::SetProgramDirectory(dir_.File("gone"));
  WriteResultFile(1);
  AppendLogFile("x\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("gone")));
  EXPECT_FALSE(ReplaceFile(dir_.File("gone/Result.txt"), "1"));
}

}  // namespace
}  // namespace zarvex::app
