// What the station shows, as a surface the window draws and tests record: log-pane text, the
// result of an operation, the status line of a failed library call, and the operator's answer
// to a question. Headless runs print the log instead.
#pragma once
#include <cstdint>
#include <string>

namespace zarvex::app {

class Surface {
 public:
  virtual ~Surface() = default;
  virtual void AppendLog(const std::string& text) = 0;
  virtual void ShowResult(int code) = 0;
  // The status of the library call an operation ended with (0 included), for the status line.
  virtual void ShowStatus(uint32_t /*status*/) {}
  // A Yes/No warning; true for Yes. Nobody answers a headless run: its answer is No.
  virtual bool AskYesNo(const std::string& /*title*/, const std::string& /*question*/) { return false; }
};

}  // namespace zarvex::app
