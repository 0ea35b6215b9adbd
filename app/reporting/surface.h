// What the station shows, as a surface the window draws and tests record: log-pane text and
// the result of an operation. Headless runs print the log instead.
#pragma once
#include <string>

namespace zarvex::app {

class Surface {
 public:
  virtual ~Surface() = default;
  virtual void AppendLog(const std::string& text) = 0;
  virtual void ShowResult(int code) = 0;
};

}  // namespace zarvex::app
