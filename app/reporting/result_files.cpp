/*
 * Builds the paths of the station's result and log files in the program directory and writes them
 * through the file helpers. Result.txt is replaced whole with the code. Log.txt and StressTest.txt
 * get time-stamped entries appended, and the dated log gets the log pane's text appended.
 * WriteOperationEndFiles decides which of these files an operation's end writes.
 */
#include "app/reporting/result_files.h"

#include <cstdio>

#include "app/reporting/file_output.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace zarvex::app {
namespace {

std::string InProgramDirectory(const char* name) { return platform::ProgramDirectory() + "/" + name; }

std::string TimeStamped(const std::string& text) {
  const platform::LocalTime t = platform::GetClock().GetLocalTime();
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04u/%02u/%02u %02u:%02u:%02u] ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  // The added CR LF and any LF inside the text pass through TextModeBytes, so a text of "OK\r\n"
  // is stored as "OK\r\r\n\r\r\n" after the stamp.
  return TextModeBytes(stamp + text + "\r\n");
}

}  // namespace

std::string ResultFilePath() { return InProgramDirectory("Result.txt"); }
std::string LogFilePath() { return InProgramDirectory("Log.txt"); }
std::string StressTestLogPath() { return InProgramDirectory("StressTest.txt"); }

std::string DatedLogPath() {
  // The date is read on every call, so text written after midnight goes to the next day's file.
  const platform::LocalTime t = platform::GetClock().GetLocalTime();
  char date[32];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", t.year, t.month, t.day);
  return platform::ProgramDirectory() + "/" + date + "_VAZezuzoVadu.txt";
}

// The code is stored as decimal text with no line end; 0x5566 becomes "21862". A failed write is
// ignored.
void WriteResultFile(int code) { ReplaceFile(ResultFilePath(), std::to_string(code)); }

void AppendLogFile(const std::string& text) { AppendToFile(LogFilePath(), TimeStamped(text)); }

void AppendStressTestLog(const std::string& text) { AppendToFile(StressTestLogPath(), TimeStamped(text)); }

void WriteDatedLog(const std::string& logPane) { AppendToFile(DatedLogPath(), TextModeBytes(logPane)); }

void WriteOperationEndFiles(int code, bool unattended, int outputResult, int log, const std::string& logPane) {
  // Any nonzero log flag writes the dated log. The result file is written when the run is
  // unattended or when outputResult is nonzero.
  if (log) WriteDatedLog(logPane);
  if (unattended || outputResult) WriteResultFile(code);
}

}  // namespace zarvex::app
