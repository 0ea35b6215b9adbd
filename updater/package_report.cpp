/*
 * Tells the operator about the ready package, either as a desktop notification through notify-send
 * or as one line on standard output. The line is printed whenever the notifier is not found,
 * cannot be started or exits non-zero.
 */
#include "updater/package_report.h"

#include <cstdio>

#include "platform/os/process.h"

namespace zarvex::updater {
namespace {

bool Notify(const std::string& path, const std::string& version) {
  platform::ProcessStart start;
  start.program = platform::FindOnPath("notify-send");
  if (start.program.empty()) return false;
  start.args = {"Zarvex " + version + " is ready",
                "The new station's package is " + path + ". Install it while the station is closed."};
  start.quiet = true;
  const pid_t pid = platform::StartProcess(start);
  return pid > 0 && platform::WaitForExit(pid) == 0;
}

}  // namespace

void ReportPackage(const std::string& path, const std::string& version, bool silent) {
  if (!silent && Notify(path, version)) return;
  std::printf("%s\n", path.c_str());
  std::fflush(stdout);
}

}  // namespace zarvex::updater
