// What an application sees of the library's trace log: the callback that receives its lines and
// the level masks that choose them.
#pragma once

namespace zarvex {

using LogCallback = void (*)(const char* line);

namespace log_mask {
inline constexpr int kInfo = 1;
inline constexpr int kWarning = 2;
inline constexpr int kDebug = 4;
inline constexpr int kError = 8;
inline constexpr int kEntryExit = 16;
inline constexpr int kMilestone = 32;
inline constexpr int kTrace = 64;
}  // namespace log_mask

// Hands the callback and level stored by camera::SetLogCallback / SetLogLevel to the log now
// (a camera does it when it is created or opened).
void ApplyLogSettings();
// Writes one line into the log at `mask`, through both sinks, as a library statement would.
void WriteLogLine(int mask, const char* text);
// Closes the log; the next line opens it again and re-reads the settings file.
void RestartLog();

}  // namespace zarvex
