// The library's trace log: one process-wide CDebugMessage with two sinks. The callback sink
// hands "<tag> <text>" lines to the application; the file sink writes "<tag>[hh:mm:ss.mmm]
// [nnnnn] <text>" lines to the debugger output and to log files.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "zarvex/log.h"

namespace zarvex {


inline constexpr const char* kLogFileName = "8C1AE37E-58C1-4EAE-9A7D-4C6F5B05596B.log";
inline constexpr const char* kTraceFileName = "TRACE.log";
inline constexpr long kLogFileLimit = 524288;  // a file past this is deleted before the next line

class CDebugMessage {
 public:
  static constexpr size_t kBufferSize = 4096;

  // The instance, created (reading "setting.ini") on first use.
  static CDebugMessage* Instance();
  // Destroys the instance; the next Instance() creates a new one and reads the settings again.
  static void Destroy();

  virtual ~CDebugMessage() = default;

  void PrintCallback(int mask, const char* tag, const char* text);
  void PrintFile(int mask, const char* tag, const char* text);
  void SetLevel(int mask) { callbackMask_ = mask; }
  void SetCallback(LogCallback callback) {
    if (callback) callback_ = callback;
  }

  // The statement buffer every log statement formats into.
  char* Buffer() { return buffer_; }

  int CallbackMask() const { return callbackMask_; }

 private:
  static constexpr size_t kPathCapacity = 4096;
  CDebugMessage();
  const char* FilePathFor(int mask, char* path, size_t capacity) const;

  char buffer_[kBufferSize] = {};
  LogCallback callback_ = nullptr;
  int callbackMask_ = 12;
  int debuggerMask_ = 12;
  bool fileSink_ = false;
  bool categories_[7] = {};
  std::string programDir_;
  std::string logDir_;  // chosen once, with the settings
};

namespace trace {

// The part of a source path from the library's own folder on ("camera/link/core.cpp"), so a
// statement keeps its number wherever the source tree was checked out and built.
constexpr const char* LibraryRelativePath(const char* file) {
  constexpr char kFolder[] = "/camera/";
  const char* relative = file;
  for (const char* p = file; *p; ++p) {
    size_t n = 0;
    while (kFolder[n] && p[n] == kFolder[n]) ++n;
    if (!kFolder[n]) relative = p + 1;
  }
  return relative;
}

// Statement numbers only identify a statement: a hash of the file name and the line.
constexpr int StatementNumber(const char* file, int line) {
  uint32_t h = 2166136261u;
  for (const char* p = LibraryRelativePath(file); *p; ++p) h = (h ^ static_cast<uint8_t>(*p)) * 16777619u;
  return static_cast<int>((h % 100u) * 1000u + static_cast<uint32_t>(line) % 1000u);
}

// One log statement: the plain text to the callback sink, then "[%05d] " + text to the file sink.
void Log(int statement, int mask, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A failing status with its system message text, "[0x%X] %s\r\n", at the error and trace masks.
void LogStatus(int statement, int32_t status);

const char* TagOf(int mask);

// The process-wide copies kept by camera::SetLogCallback / camera::SetLogLevel.
void StoreCallback(LogCallback callback);
void StoreLevel(int mask);
// Hands the stored callback (and the stored level, when one was set) to the current instance.
void HandOverStoredSettings();
// Forgets the stored callback and level (tests that need a process in its first state).
void ForgetStoredSettings();

}  // namespace trace
}  // namespace zarvex

#define ZARVEX_STATEMENT ::zarvex::trace::StatementNumber(__FILE__, __LINE__)
#define LOG_INF(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kInfo, __VA_ARGS__)
#define LOG_WRN(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kWarning, __VA_ARGS__)
#define LOG_DBG(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kDebug, __VA_ARGS__)
#define LOG_ERR(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kError, __VA_ARGS__)
#define LOG_ETC(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kEntryExit, __VA_ARGS__)
#define LOG_BMK(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kMilestone, __VA_ARGS__)
#define LOG_TRACE(...) ::zarvex::trace::Log(ZARVEX_STATEMENT, ::zarvex::log_mask::kTrace, __VA_ARGS__)
#define LOG_STATUS(status) ::zarvex::trace::LogStatus(ZARVEX_STATEMENT, (status))
#define LOG_IN(name) LOG_ETC("=====  IN %s \r\n", name)
#define LOG_OUT(name) LOG_ETC("===== OUT %s \r\n", name)

namespace zarvex {
// A missing buffer or argument: logged as "Parameter is NULL" for the caller to refuse.
inline bool MissingParameter(const void* p) {
  if (p) return false;
  LOG_ERR("Parameter is NULL\r\n");
  return true;
}
}  // namespace zarvex
