/*
 * Routes log lines to a registered callback, the debugger output and a log file. One lazily
 * created CDebugMessage holds the masks read from setting.ini and a shared format buffer. Log
 * formats each message into that buffer twice: once without the statement number for the callback,
 * and once with it for the debugger and the file. The trace functions also keep a callback and a
 * level apart from the instance, so they can be handed to it later.
 */
#include "camera/link/trace_log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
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

bool EndsWithNewline(const std::string& s) { return !s.empty() && s.back() == '\n'; }

}  // namespace

CDebugMessage::CDebugMessage() {
  programDir_ = platform::ProgramDirectory();
  const std::string ini = programDir_ + "/setting.ini";
  callbackMask_ = platform::GetPrivateProfileInt("SETTING", "LogLevel", 12, ini);
  debuggerMask_ = platform::GetPrivateProfileInt("DBG", "Dbg_Print_d", 12, ini);
  fileSink_ = platform::GetPrivateProfileInt("SETTING", "LogToTemp", 0, ini) != 0;
  // A file category is on only when LogToTemp is set and its bit is in LogLevel; there is one
  // category per single-bit mask, 1 through 64.
  for (int bit = 0; bit < 7; ++bit) categories_[bit] = fileSink_ && (callbackMask_ & (1 << bit)) != 0;
}

CDebugMessage* CDebugMessage::Instance() {
  if (!g_instance) g_instance.reset(new CDebugMessage());
  return g_instance.get();
}

void CDebugMessage::Destroy() { g_instance.reset(); }

void CDebugMessage::PrintCallback(int mask, const char* tag, const char* text) {
  if (!callback_ || mask == 0) return;
  // Every bit of the mask must be in the level; for example, mask 12 with level 4 is dropped.
  if ((mask & callbackMask_) != mask) return;
  std::string line = std::string(tag) + " " + text;
  if (!EndsWithNewline(text)) line += "\r\n";
  if (callbackMask_ != 0) callback_(line.c_str());
}

std::string CDebugMessage::FilePathFor(int mask) const {
  std::string dir = programDir_;
  if (fileSink_) {
    std::string tmp = platform::TempDirectory();
    // A temporary path that is empty or longer than 260 characters keeps the program directory.
    // Trailing slashes are removed, but a lone "/" stays.
    if (!tmp.empty() && tmp.size() <= 260) {
      dir = tmp;
      while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    }
  }
  switch (mask) {
    case 1: case 2: case 4: case 8: case 16: case 32: return dir + "/" + kLogFileName;
    case 64: return dir + "/" + kTraceFileName;
    // Combined or unknown masks have no file, so PrintFile then writes only to the debugger.
    default: return {};
  }
}

void CDebugMessage::PrintFile(int mask, const char* tag, const char* text) {
  platform::LocalTime t = platform::GetClock().GetLocalTime();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u.%03u", t.hour, t.minute, t.second, t.milliseconds);
  std::string line = std::string(tag) + "[" + stamp + "] " + text;
  if (!EndsWithNewline(line)) line += "\r\n";

  const std::string path = FilePathFor(mask);
  if (!path.empty()) {
    struct stat st {};
    // A file larger than kLogFileLimit is deleted before the line goes out, so the next append
    // starts a new file. This happens even when file logging is off.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kLogFileLimit) std::remove(path.c_str());
  }
  if ((mask & debuggerMask_) == mask) platform::OutputDebugString(line.c_str());

  if (!fileSink_ || path.empty() || mask == 0) return;
  for (int bit = 0; bit < 7; ++bit)
    if ((mask & (1 << bit)) && !categories_[bit]) return;
  if (std::FILE* f = std::fopen(path.c_str(), "ab")) {  // a directory we cannot write is skipped
    std::fwrite(line.data(), 1, line.size(), f);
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
  char* buffer = log->Buffer();
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf consumes args, so the second pass needs its own copy.
  va_copy(again, args);
  std::vsnprintf(buffer, CDebugMessage::kBufferSize, format, args);
  va_end(args);
  log->PrintCallback(mask, TagOf(mask), buffer);

  // Example: statement 42 puts "[00042] " before the text. This pass overwrites the callback's
  // text in the same buffer, after the callback has already received it.
  int prefix = std::snprintf(buffer, CDebugMessage::kBufferSize, "[%05d] ", statement);
  std::vsnprintf(buffer + prefix, CDebugMessage::kBufferSize - static_cast<size_t>(prefix), format, again);
  va_end(again);
  log->PrintFile(mask, TagOf(mask), buffer);
}

void LogStatus(int statement, int32_t status) {
  const std::string text = platform::SystemMessageText(static_cast<uint32_t>(status));
  // Logged twice, so the status goes out under both the error mask and the trace mask.
  Log(statement, log_mask::kError, "[0x%X] %s\r\n", static_cast<unsigned>(status), text.c_str());
  Log(statement, log_mask::kTrace, "[0x%X] %s\r\n", static_cast<unsigned>(status), text.c_str());
}

void StoreCallback(LogCallback callback) {
  // A null callback is ignored; only ForgetStoredSettings clears a stored one.
  if (callback) g_storedCallback = callback;
}

void StoreLevel(int mask) {
  g_storedLevel = mask;
  g_levelStored = true;
  CDebugMessage::Instance()->SetLevel(mask);
}

void HandOverStoredSettings() {
  // A fresh instance, such as one made after Destroy, starts with the ini masks and no callback.
  // This re-applies what was stored, but the level only together with a callback.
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
}  // namespace zarvex
