// A station whose program directory is a scratch folder, on the tests' virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <functional>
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

// The texts appear in this order (others may lie between).
inline ::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = text.find(part, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << "no \"" << part << "\" in order in\n" << text;
    at = found + part.size();
  }
  return ::testing::AssertionSuccess();
}

// Records what the station shows; questions get `answer`, and `onStatus` (when set) runs after
// each status is shown.
class RecordingSurface : public Surface {
 public:
  void AppendLog(const std::string& text) override { log += text; }
  void ShowResult(int code) override { results.push_back(code); }
  void ShowStatus(uint32_t status) override {
    statuses.push_back(status);
    if (onStatus) onStatus();
  }
  bool AskYesNo(const std::string& title, const std::string& question) override {
    questions.push_back(title + ": " + question);
    return answer;
  }
  std::string log;
  std::vector<int> results;
  std::vector<uint32_t> statuses;
  std::vector<std::string> questions;
  bool answer = false;
  std::function<void()> onStatus;
};

}  // namespace zarvex::app
