// "selfcheck": exercises the platform services and the trace log in a scratch folder and
// says what it saw; a quick proof that a fresh build works on this machine.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/commands.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/os/profile.h"
#include "zarvex/camera.h"
#include "zarvex/log.h"

namespace zarvex::cli {
namespace {

// A global, because the log callback is a plain function pointer and cannot capture a counter.
int g_callbackLines = 0;
void CountLine(const char* line) {
  ++g_callbackLines;
  std::printf("  log pane: %s", line);
}

int RunSelfCheck() {
  namespace fs = std::filesystem;
  // The process ID in the name keeps simultaneous runs in separate folders.
  const fs::path scratch = fs::temp_directory_path() / ("zarvex-selfcheck-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  // The program directory is set to the scratch folder for the run and set back to empty at the
  // end.
  platform::SetProgramDirectory(scratch.string());
  const std::string ini = (scratch / "setting.ini").string();

  int failures = 0;
  auto check = [&](bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    failures += ok ? 0 : 1;
  };

  check(platform::WritePrivateProfileString("SETTING", "LogLevel", "15", ini), "settings file written");
  // Written as "SETTING"/"LogLevel" and read back as "setting"/"loglevel", so this passes only if
  // the lookup ignores case.
  check(platform::GetPrivateProfileInt("setting", "loglevel", 0, ini) == 15, "settings read back without regard to case");

  uint32_t before = platform::GetTickCount();
  platform::Sleep(20);
  // Unsigned subtraction still gives the elapsed time when the tick count wraps between the two
  // reads.
  check(platform::GetTickCount() - before >= 20, "clock sleeps through the platform");

  camera::SetLogCallback(&CountLine);
  // Applied after the callback is set, so the level written above governs the three lines below.
  ApplyLogSettings();
  WriteLogLine(log_mask::kInfo, "self-check: info line\n");
  WriteLogLine(log_mask::kDebug, "self-check: debug line\n");
  WriteLogLine(log_mask::kEntryExit, "self-check: entry line filtered out\n");
  // Expects exactly the info and debug lines to reach the callback, and the entry/exit line to be
  // held back.
  check(g_callbackLines == 2, "trace log hands the lines of its mask to the callback");

  // The log is restarted before the scratch folder is removed.
  RestartLog();
  fs::remove_all(scratch);
  platform::SetProgramDirectory("");
  std::printf("%s\n", failures == 0 ? "self-check passed" : "self-check FAILED");
  return failures == 0 ? 0 : 1;
}

}  // namespace

void RegisterSelfCheckCommand(CLI::App& app, Context& context) {
  auto* cmd = app.add_subcommand("selfcheck", "check the platform services and the trace log");
  // Zero when every check passed, one otherwise.
  cmd->callback([&context] { context.exitStatus = RunSelfCheck(); });
}

}  // namespace zarvex::cli
