// The files the station leaves in its program directory for line scripts and for people:
// Result.txt with the last code, the running Log.txt of unattended runs, the dated copy of the
// log pane and the stress test's log.
#pragma once
#include <string>

namespace zarvex::app {

// "Result.txt": the code in decimal, no line end; replaced in one step.
void WriteResultFile(int code);

// One "[YYYY/MM/DD hh:mm:ss] " entry with the text and a line end, in text-mode bytes.
void AppendLogFile(const std::string& text);          // "Log.txt"
void AppendStressTestLog(const std::string& text);    // "StressTest.txt"

// Appends the whole log pane to the day's log, "<YYYY-MM-DD>_VAZezuzoVadu.txt".
void WriteDatedLog(const std::string& logPane);

// The files of an operation's end: the dated log when `log` is set, Result.txt in an unattended
// run or when `outputResult` is set.
void WriteOperationEndFiles(int code, bool unattended, int outputResult, int log, const std::string& logPane);

// The file names, in the program directory.
std::string ResultFilePath();
std::string LogFilePath();
std::string StressTestLogPath();
std::string DatedLogPath();  // today's, by the platform clock

}  // namespace zarvex::app
