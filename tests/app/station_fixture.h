// A station whose program directory is a scratch folder, on the tests' virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/reporting/surface.h"
#include "platform/os/paths.h"
#include "support/scratch_dir.h"

namespace zarvex::app {

class StationDirTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetProgramDirectory(dir_.path().string()); }
  void TearDown() override { platform::SetProgramDirectory(""); }
  std::string Settings(const std::string& text) { return dir_.Write("setting.ini", text); }
  testing::ScratchDir dir_;
};

// Records what the station shows.
class RecordingSurface : public Surface {
 public:
  void AppendLog(const std::string& text) override { log += text; }
  void ShowResult(int code) override { results.push_back(code); }
  std::string log;
  std::vector<int> results;
};

}  // namespace zarvex::app
