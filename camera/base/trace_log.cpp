/*
 * Keeps one lazily created logger whose formatting buffer every statement shares. Each statement
 * is formatted twice: the plain text goes to the callback sink, then the text with a "[nnnnn] "
 * prefix goes to the debugger output and the log files. The constructor reads the masks and the
 * file-sink switch from setting.ini. Because the callback and level given through
 * trace::StoreCallback and StoreLevel live in globals, they survive Destroy, and
 * HandOverStoredSettings gives them to a new instance.
 */
#include "camera/base/trace_log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/debug_output.h"
#include "platform/os/paths.h"
#include "platform/os/profile.h"
#include "platform/os/system_message.h"

namespace zarvex {
namespace {

std::unique_ptr<CDebugMessage> g_instance;
LogCallback g_storedCallback = nullptr;
int g_storedLevel = 0;
bool g_levelStored = false;

bool EndsWithNewline(const char* s) {
  size_t n = std::strlen(s);
  return n > 0 && s[n - 1] == '\n';
}

}  // namespace

CDebugMessage::CDebugMessage() {
  programDir_ = platform::ProgramDirectory();
  const std::string ini = programDir_ + "/setting.ini";
  // When the keys are missing, both masks default to 12.
  callbackMask_ = platform::GetPrivateProfileInt("SETTING", "LogLevel", 12, ini);
  debuggerMask_ = platform::GetPrivateProfileInt("DBG", "Dbg_Print_d", 12, ini);
  fileSink_ = platform::GetPrivateProfileInt("SETTING", "LogToTemp", 0, ini) != 0;
  // File categories are fixed at construction from LogLevel; a later SetLevel changes only the
  // callback filter.
  for (int bit = 0; bit < 7; ++bit) categories_[bit] = fileSink_ && (callbackMask_ & (1 << bit)) != 0;
  // With the file sink the logs go to the temporary directory, unless its path is unusable.
  logDir_ = programDir_;
  if (fileSink_) {
    std::string tmp = platform::TempDirectory();
    // The temporary directory is used only when it is non-empty and at most 260 characters long.
    // Trailing slashes are trimmed so the joined path has no "//", but a bare "/" is kept.
    if (!tmp.empty() && tmp.size() <= 260) {
      while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
      logDir_ = tmp;
    }
  }
}

CDebugMessage* CDebugMessage::Instance() {
  if (!g_instance) g_instance.reset(new CDebugMessage());
  return g_instance.get();
}

void CDebugMessage::Destroy() { g_instance.reset(); }

void CDebugMessage::PrintCallback(int mask, const char* tag, const char* text) {
  if (!callback_ || mask == 0) return;
  // Every bit of the mask must be enabled: with level 12, mask 4 passes and mask 1 does not.
  if ((mask & callbackMask_) != mask) return;
  char line[kBufferSize + 16];
  // CRLF is added only when the text does not already end in a newline, and the line is cut at the
  // buffer size.
  std::snprintf(line, sizeof line, "%s %s%s", tag, text, EndsWithNewline(text) ? "" : "\r\n");
  if (callbackMask_ != 0) callback_(line);
}

// The log file of a mask in the log directory, or "" for a mask without a file. Built in the
// caller's buffer: the file sink runs for every statement and allocates nothing.
const char* CDebugMessage::FilePathFor(int mask, char* path, size_t capacity) const {
  const char* name = nullptr;
  switch (mask) {
    // The six single-bit masks 1 to 32 share one log file, 64 has the trace file, and any combined
    // mask has no file.
    case 1: case 2: case 4: case 8: case 16: case 32: name = kLogFileName; break;
    case 64: name = kTraceFileName; break;
    default: return "";
  }
  std::snprintf(path, capacity, "%s/%s", logDir_.c_str(), name);
  return path;
}

void CDebugMessage::PrintFile(int mask, const char* tag, const char* text) {
  platform::LocalTime t = platform::GetClock().GetLocalTime();
  char line[kBufferSize + 64];
  int n = std::snprintf(line, sizeof line, "%s[%02u:%02u:%02u.%03u] %s", tag, t.hour, t.minute, t.second,
                        t.milliseconds, text);
  // snprintf returns the length it wanted, so this clamps it and leaves room for CR, LF and the
  // NUL. A cut line of sizeof line - 3 characters gets CR and LF at the next two positions and the
  // NUL in the last byte.
  size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof line - 3);
  if (length == 0 || line[length - 1] != '\n') {
    line[length++] = '\r';
    line[length++] = '\n';
  }
  line[length] = '\0';

  char pathBuffer[kPathCapacity];
  const char* path = FilePathFor(mask, pathBuffer, sizeof pathBuffer);
  if (*path) {
    struct stat st {};
    // The size check runs before the write, even with the file sink off, so a file past the limit
    // is deleted and the next line starts a new one.
    if (::stat(path, &st) == 0 && st.st_size > kLogFileLimit) std::remove(path);
  }
  // Debugger output uses its own mask and does not depend on the file sink.
  if ((mask & debuggerMask_) == mask) platform::OutputDebugString(line);

  if (!fileSink_ || !*path || mask == 0) return;
  // Every bit of the mask must be an enabled category, or the line is not written to the file.
  for (int bit = 0; bit < 7; ++bit)
    if ((mask & (1 << bit)) && !categories_[bit]) return;
  if (std::FILE* f = std::fopen(path, "ab")) {  // a directory we cannot write is skipped
    std::fwrite(line, 1, length, f);
    std::fclose(f);
  }
}

namespace trace {

const char* TagOf(int mask) {
  switch (mask) {
    case log_mask::kInfo: return "[INF]";
    case log_mask::kWarning: return "[WRN]";
    case log_mask::kDebug: return "[DBG]";
    case log_mask::kError: return "[ERR]";
    case log_mask::kEntryExit: return "[ETC]";
    case log_mask::kMilestone: return "[BMK]";
    case log_mask::kTrace: return "[TRACE]";
    default: return "[???]";
  }
}

void Log(int statement, int mask, const char* format, ...) {
  CDebugMessage* log = CDebugMessage::Instance();
  // The instance's buffer is overwritten by each statement.
  char* buffer = log->Buffer();
  va_list args;
  va_start(args, format);
  // The first vsnprintf uses up `args`, so a copy is kept for the second formatting.
  va_list again;
  va_copy(again, args);
  std::vsnprintf(buffer, CDebugMessage::kBufferSize, format, args);
  va_end(args);
  log->PrintCallback(mask, TagOf(mask), buffer);

  // The prefix is 8 characters for statement numbers 0 to 99999, which is the range
  // StatementNumber produces.
  int prefix = std::snprintf(buffer, CDebugMessage::kBufferSize, "[%05d] ", statement);
  std::vsnprintf(buffer + prefix, CDebugMessage::kBufferSize - static_cast<size_t>(prefix), format, again);
  va_end(again);
  log->PrintFile(mask, TagOf(mask), buffer);
}

void LogStatus(int statement, int32_t status) {
  const std::string text = platform::SystemMessageText(static_cast<uint32_t>(status));
  // Logging at both masks lets the callback see the error while the trace file also records it.
  Log(statement, log_mask::kError, "[0x%X] %s\r\n", static_cast<unsigned>(status), text.c_str());
  Log(statement, log_mask::kTrace, "[0x%X] %s\r\n", static_cast<unsigned>(status), text.c_str());
}

void StoreCallback(LogCallback callback) {
  // A null callback leaves the stored one in place.
  if (callback) g_storedCallback = callback;
}

void StoreLevel(int mask) {
  g_storedLevel = mask;
  g_levelStored = true;
  // The level takes effect at once, creating the instance if needed, and is also kept for
  // instances created later.
  CDebugMessage::Instance()->SetLevel(mask);
}

void HandOverStoredSettings() {
  // With no stored callback, nothing is handed over, not even a stored level.
  if (!g_storedCallback) return;
  CDebugMessage* log = CDebugMessage::Instance();
  log->SetCallback(g_storedCallback);
  if (g_levelStored) log->SetLevel(g_storedLevel);
}

void ForgetStoredSettings() {
  g_storedCallback = nullptr;
  g_storedLevel = 0;
  g_levelStored = false;
}

}  // namespace trace
void ApplyLogSettings() { trace::HandOverStoredSettings(); }

// Passing the text through "%s" keeps any percent signs in it from being read as format
// directives; the statement number is 0.
void WriteLogLine(int mask, const char* text) { trace::Log(0, mask, "%s", text); }

// The next statement creates a new instance that reads setting.ini again; the stored callback and
// level are not handed over until ApplyLogSettings runs.
void RestartLog() { CDebugMessage::Destroy(); }

}  // namespace zarvex
