// The surface of a headless run: the log pane's lines go to standard output with the line
// ends of the system, so a line script can read or tee them.
#pragma once
#include <cstdio>

#include "app/reporting/surface.h"

namespace zarvex::app {

class ConsoleSurface : public Surface {
 public:
  explicit ConsoleSurface(std::FILE* out = stdout) : out_(out) {}
  void AppendLog(const std::string& text) override;
  void ShowResult(int) override {}  // the exit status and Result.txt carry it

 private:
  std::FILE* out_;
};

}  // namespace zarvex::app
