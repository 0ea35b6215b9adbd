/*
 * Keeps the pane's text under one mutex and forwards each piece to the surface and, depending on
 * the two switches, to the log files.
 */
#include "app/reporting/station_log.h"

#include "app/reporting/result_files.h"

namespace zarvex::app {

void StationLog::SetUnattended(bool on) {
  std::lock_guard lock(mutex_);
  unattended_ = on;
}

void StationLog::SetStressLogging(bool on) {
  std::lock_guard lock(mutex_);
  stressLogging_ = on;
}

void StationLog::Append(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The lock is held across every forward, so each output receives pieces in the pane's order.
  // Clear empties only the pane.
  pane_ += text;
  if (surface_) surface_->AppendLog(text);
  if (stressLogging_) AppendStressTestLog(text);
  if (unattended_) AppendLogFile(text);
}

std::string StationLog::Pane() const {
  std::lock_guard lock(mutex_);
  return pane_;
}

void StationLog::Clear() {
  std::lock_guard lock(mutex_);
  pane_.clear();
}

}  // namespace zarvex::app
