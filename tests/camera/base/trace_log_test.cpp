/*
 * Exercises the trace log through its log macros and the settings it reads. Before each test, the
 * program directory and TMPDIR point at fresh scratch folders, the log singleton and its stored
 * settings are reset, and debugger output is captured into a vector. A test may also install a
 * capture callback at the level the settings give. A setting.ini in the program directory selects
 * LogToTemp and LogLevel, and a new log instance reads it only after CDebugMessage::Destroy, so
 * every settings change is followed by that call. The tests then check which tagged lines reach
 * the callback, the debugger sink, the log file and the separate trace file, and TearDown undoes
 * each global change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/base/trace_log.h"
#include "platform/os/debug_output.h"
#include "platform/os/paths.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

// Each test gets its own program directory (for "setting.ini") and temporary directory.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetProgramDirectory(program_.path().string());
    setenv("TMPDIR", temp_.path().string().c_str(), 1);
    // Destroy and ForgetStoredSettings run after the directories are redirected, so the next
    // instance reads settings from this test's folder and not from state a previous test left
    // behind.
    CDebugMessage::Destroy();
    trace::ForgetStoredSettings();
    platform::SetDebugOutputSink([this](const std::string& s) { debugger_.push_back(s); });
  }
  void TearDown() override {
    // The capture is dropped before the instance is destroyed, so the capture is gone before the
    // log it registered with.
    log_.reset();
    CDebugMessage::Destroy();
    trace::ForgetStoredSettings();
    platform::SetDebugOutputSink({});
    platform::SetProgramDirectory("");
    unsetenv("TMPDIR");
  }
  void Settings(const std::string& ini) {
    program_.Write("setting.ini", ini);
    // Without this, an instance already built would keep the old settings; the next statement now
    // builds one that reads this file.
    CDebugMessage::Destroy();
  }
  // The callback at the level the settings give, as these tests check that level.
  void InstallCallback() { log_.emplace(test::LogCapture::kLevelFromSettings); }
  const std::vector<std::string>& Lines() const { return log_->lines(); }
  // One statement per category, in this order; tests compare exact vectors against subsets of it,
  // so reordering these lines changes their expected results.
  void LogOneOfEach() {
    LOG_INF("info\n");
    LOG_WRN("warning\n");
    LOG_DBG("debug\n");
    LOG_ERR("error\n");
    LOG_ETC("=====  IN %s \r\n", "camera::Test");
    LOG_BMK("Erase finished\r\n");
    LOG_TRACE("[0x%X] %s\r\n", 0x80070057u, "The parameter is incorrect.");
  }

  testing::ScratchDir program_, temp_;
  std::vector<std::string> debugger_;
  std::optional<test::LogCapture> log_;
};

TEST_F(TraceLogTest, DefaultsPassDebugAndErrorToTheCallbackAndWriteNoFile) {
  InstallCallback();
  LogOneOfEach();
  // With no setting.ini only DBG and ERR pass, and the callback gets the bare tag and text without
  // time or statement number.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[DBG] debug\n", "[ERR] error\n"}));
  EXPECT_TRUE(std::filesystem::is_empty(temp_.path()));
  EXPECT_FALSE(std::filesystem::exists(program_.File(kLogFileName)));
  // The debugger output (default mask 12) gets the same two statements with time and number.
  ASSERT_EQ(debugger_.size(), 2u);
  // Tag, time with milliseconds, a five-digit statement number, then the text.
  EXPECT_TRUE(std::regex_match(debugger_[0], std::regex(R"(\[DBG\]\[\d\d:\d\d:\d\d\.\d\d\d\] \[\d{5}\] debug\n)")))
      << debugger_[0];
}

TEST_F(TraceLogTest, LineEndsAreAddedOnlyWhenTheTextHasNoNewline) {
  InstallCallback();
  LOG_ERR("no newline");
  LOG_ERR("newline\n");
  LOG_ERR("crlf\r\n");
  // Text with no line end gets \r\n appended; text already ending in \n or \r\n is kept exactly as
  // given.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[ERR] no newline\r\n", "[ERR] newline\n", "[ERR] crlf\r\n"}));
  // The debugger copy gets the same appended ending: its last 12 characters are "no newline\r\n".
  EXPECT_EQ(debugger_[0].substr(debugger_[0].size() - 12), "no newline\r\n");
}

TEST_F(TraceLogTest, TraceOnlyLevelWritesTraceLinesToTraceLogInTheTemporaryDirectory) {
  // Level 64 admits only the TRACE category, both to the callback and to the files.
  Settings("[SETTING]\r\nLogToTemp=1\r\nLogLevel=64\r\n");
  InstallCallback();
  LogOneOfEach();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[TRACE] [0x80070057] The parameter is incorrect.\r\n"}));
  // No non-trace category passed, so the ordinary log file is never created.
  EXPECT_FALSE(std::filesystem::exists(temp_.File(kLogFileName)));
  std::string trace = temp_.Read(kTraceFileName);
  EXPECT_TRUE(std::regex_match(
      trace, std::regex(R"(\[TRACE\]\[\d\d:\d\d:\d\d\.\d\d\d\] \[\d{5}\] \[0x80070057\] The parameter is incorrect\.\r\n)")))
      << trace;
}

TEST_F(TraceLogTest, FileCategoriesFollowTheLevelAndEveryCategoryGoesToTheOneLogFile) {
  Settings("[SETTING]\nLogToTemp=1\nLogLevel=127\n");
  LogOneOfEach();
  std::string log = temp_.Read(kLogFileName);
  for (const char* tag : {"[INF][", "[WRN][", "[DBG][", "[ERR][", "[ETC][", "[BMK]["})
    EXPECT_NE(log.find(tag), std::string::npos) << tag;
  // TRACE lines go only to the separate trace file, even when every category is enabled.
  EXPECT_EQ(log.find("[TRACE]"), std::string::npos);
  EXPECT_NE(temp_.Read(kTraceFileName).find("[TRACE]["), std::string::npos);
}

TEST_F(TraceLogTest, SetLogLevelNarrowsTheCallbackButNotTheFileCategories) {
  Settings("[SETTING]\nLogToTemp=1\nLogLevel=12\n");
  InstallCallback();
  // Level 8 leaves only ERR for the callback, while the file keeps DBG as well because its
  // categories still follow the settings value of 12.
  camera::SetLogLevel(8);
  LogOneOfEach();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[ERR] error\n"}));
  std::string log = temp_.Read(kLogFileName);
  EXPECT_NE(log.find("[DBG]["), std::string::npos);
  EXPECT_NE(log.find("[ERR]["), std::string::npos);
  EXPECT_EQ(log.find("[INF]["), std::string::npos);
}

TEST_F(TraceLogTest, AFileGrownPastTheLimitRestartsWithTheNextLine) {
  Settings("[SETTING]\nLogToTemp=1\nLogLevel=8\n");
  // One byte over kLogFileLimit; the next statement deletes the file and starts it anew, so it
  // holds only the new line.
  temp_.Write(kLogFileName, std::string(kLogFileLimit + 1, 'x'));
  LOG_ERR("after the limit\n");
  std::string log = temp_.Read(kLogFileName);
  EXPECT_LT(log.size(), 100u);
  EXPECT_NE(log.find("after the limit\n"), std::string::npos);

  // A file exactly at the limit is kept; the deletion happens even when the line is not written.
  temp_.Write(kLogFileName, std::string(kLogFileLimit, 'x'));
  LOG_ERR("kept\n");
  // A file of exactly kLogFileLimit bytes is appended to rather than restarted, so it grows past
  // the limit.
  EXPECT_GT(temp_.Read(kLogFileName).size(), static_cast<size_t>(kLogFileLimit));
  temp_.Write(kLogFileName, std::string(kLogFileLimit + 1, 'x'));
  // INF is filtered out at level 8, yet the size check still deletes the oversized file.
  LOG_INF("filtered out, still measured\n");
  EXPECT_FALSE(std::filesystem::exists(temp_.File(kLogFileName)));
}

TEST_F(TraceLogTest, WithoutTheFileSinkTheLogFileInTheProgramDirectoryIsStillTrimmed) {
  // No setting.ini, so the file sink is off, but an oversized log in the program directory is
  // still removed on the next statement.
  program_.Write(kLogFileName, std::string(kLogFileLimit + 10, 'x'));
  LOG_ERR("x\n");
  EXPECT_FALSE(std::filesystem::exists(program_.File(kLogFileName)));
}

TEST_F(TraceLogTest, DestroyingTheInstanceRereadsTheSettingsAndKeepsTheStoredCallback) {
  InstallCallback();
  camera::SetLogLevel(12);
  // Level 12 excludes INF, so this line never reaches the capture.
  LOG_INF("dropped\n");
  program_.Write("setting.ini", "[SETTING]\nLogLevel=1\n");
  // The new instance reads LogLevel=1 for its own callback mask and has no callback until the
  // stored settings are handed over.
  CDebugMessage::Destroy();
  EXPECT_EQ(CDebugMessage::Instance()->CallbackMask(), 1);
  LOG_INF("no callback on the new instance yet\n");
  EXPECT_TRUE(Lines().empty());
  trace::HandOverStoredSettings();  // what a camera constructor or reopen does
  // The level stored by SetLogLevel overrides the file's value of 1, and the stored callback comes
  // back with it.
  EXPECT_EQ(CDebugMessage::Instance()->CallbackMask(), 12);  // the stored level wins
  LOG_DBG("back\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[DBG] back\n"}));
}

TEST_F(TraceLogTest, AnUnwritableLogDirectoryIsSkippedSilently) {
  Settings("[SETTING]\nLogToTemp=1\nLogLevel=8\n");
  // A directory that cannot be created makes the file open fail; the statement still goes to the
  // callback.
  setenv("TMPDIR", "/proc/no-such-dir", 1);
  InstallCallback();
  LOG_ERR("still reaches the callback\n");
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(TraceLogTest, OverlongTextIsCutToTheStatementBuffer) {
  InstallCallback();
  std::string big(10000, 'y');
  LOG_ERR("%s", big.c_str());
  ASSERT_EQ(Lines().size(), 1u);
  // 10000 characters exceed the statement buffer; the captured line is bounded by kBufferSize plus
  // room for the tag and line end.
  EXPECT_LT(Lines()[0].size(), CDebugMessage::kBufferSize + 16);
}

TEST(TraceLogNumbers, StatementsAreNumberedByPosition) {
  constexpr int a = trace::StatementNumber("camera/link/core.cpp", 10);
  constexpr int b = trace::StatementNumber("camera/link/core.cpp", 11);
  constexpr int c = trace::StatementNumber("camera/link/other.cpp", 10);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // Below 100000, so every number fits the five digits the log line format shows.
  EXPECT_LT(a, 100000);
  // The number of a statement does not depend on where the source tree lies.
  for (const char* file : {"/work/main/camera/link/core.cpp", "/home/x/camera/camera/link/core.cpp",
                           "C:/src/zarvex/camera/link/core.cpp"})
    EXPECT_EQ(trace::StatementNumber(file, 10), a) << file;
}

}  // namespace
}  // namespace zarvex
