// The log lines the library hands to the application's callback, for the life of one object.
// The callback and the level are stored as an application stores them, so they outlive a trace
// log that a closing camera re-creates; afterwards the trace log is back in its first state (no
// instance, nothing stored), so the next test starts from its own settings.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/base/trace_log.h"

namespace zarvex::test {

class LogCapture {
 public:
  static constexpr int kEveryLevel = 0x7F;
  static constexpr int kLevelFromSettings = -1;  // the level "setting.ini" gives, none stored

  // A fresh trace log (it reads the program directory's settings now) at `level`.
  explicit LogCapture(int level = kEveryLevel) {
    CDebugMessage::Destroy();
    Lines().clear();
    camera::SetLogCallback(&Collect);
    if (level != kLevelFromSettings) camera::SetLogLevel(level);
    trace::HandOverStoredSettings();
  }
  ~LogCapture() {
    trace::ForgetStoredSettings();
    CDebugMessage::Destroy();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return Lines(); }
  size_t Count(const std::string& line) const { return static_cast<size_t>(std::count(Lines().begin(), Lines().end(), line)); }
  // Lines that start with the given text.
  size_t CountStarting(const std::string& start) const {
    return static_cast<size_t>(
        std::count_if(Lines().begin(), Lines().end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
  }
  bool HasLine(const std::string& line) const { return Count(line) > 0; }
  // Whether any line holds the text.
  bool Logged(const std::string& text) const {
    return std::any_of(Lines().begin(), Lines().end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  void Clear() { Lines().clear(); }
  // Forgets the lines so far and hands the callback and level to the trace log again: one that
  // a closed camera re-created has neither until the next camera or count hands them over.
  void Restart() {
    Clear();
    trace::HandOverStoredSettings();
  }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Collect(const char* line) { Lines().push_back(line); }
};

}  // namespace zarvex::test
