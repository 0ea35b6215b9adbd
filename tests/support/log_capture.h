// The log lines the library hands to the application's callback, at every level, for the
// life of one object; the trace log is put back in its first state afterwards.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/base/trace_log.h"

namespace zarvex::test {

class LogCapture {
 public:
  LogCapture() {
    Lines().clear();
    camera::SetLogCallback(&Collect);
    trace::HandOverStoredSettings();
    CDebugMessage::Instance()->SetLevel(0x7F);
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
  void Clear() { Lines().clear(); }

 private:
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Collect(const char* line) { Lines().push_back(line); }
};

}  // namespace zarvex::test
