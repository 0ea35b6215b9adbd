// The log pane: every message of the station goes through here to the surface, and in an
// unattended run also to Log.txt, during a stress test to StressTest.txt.
#pragma once
#include <mutex>
#include <string>

#include "app/reporting/surface.h"

namespace zarvex::app {

class StationLog {
 public:
  explicit StationLog(Surface* surface = nullptr) : surface_(surface) {}

  void SetUnattended(bool on);
  void SetStressLogging(bool on);

  // Safe from any thread: workers log while the main thread draws.
  void Append(const std::string& text);
  std::string Pane() const;
  void Clear();

 private:
  Surface* surface_;
  mutable std::mutex mutex_;
  std::string pane_;
  bool unattended_ = false;
  bool stressLogging_ = false;
};

}  // namespace zarvex::app
