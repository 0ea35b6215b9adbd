// zarvex: with an operation on its command line it runs headless (no display needed) and exits
// with the result code; without one it would open the operator window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/operations/unattended_run.h"
#include "app/reporting/console_surface.h"
#include "app/reporting/result_codes.h"
#include "app/reporting/result_files.h"
#include "app/selfupdate/update_check.h"
#include "app/startup/command_line.h"
#include "app/startup/single_instance.h"
#include "station/camera_backend.h"

namespace {

constexpr int kExitNoWindow = 2;

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(name); value && *value) return true;
  }
  return false;
}

int NoWindow() {
  std::fprintf(stderr, "zarvex: %s\n"
               "Run an operation headless instead: zarvex /f IMAGE [/index N | /location TEXT] [/sn SERIAL],\n"
               "zarvex /d (dump) or zarvex /e (erase). docs/station.md lists the options.\n",
               HasDisplay() ? "this build has no operator window yet." : "no display, so no operator window.");
  return kExitNoWindow;
}

}  // namespace

int main(int argc, char** argv) {
  const zarvex::app::CommandLine commandLine =
      zarvex::app::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!commandLine.Unattended()) {
    zarvex::app::CheckForUpdateAtStartup();
    return NoWindow();
  }

  // Taken before the backend: a bench installs a virtual clock, and the wait must be real.
  zarvex::app::SingleInstance instance({});
  instance.Acquire();
  // Headless runs check too; the updater runs on its own while the operation goes on.
  zarvex::app::CheckForUpdateAtStartup();

  zarvex::station::CameraBackend backend;
  std::string error;
  if (!backend.Start(&error)) {
    // No camera can be reached: the run ends as one without its camera.
    std::fprintf(stderr, "zarvex: cannot open the bench: %s\n", error.c_str());
    zarvex::app::WriteResultFile(zarvex::app::result::kDeviceNotFound);
    return zarvex::app::ExitStatusFor(zarvex::app::result::kDeviceNotFound);
  }
  zarvex::app::ConsoleSurface surface;
  const int code = zarvex::app::RunUnattended(commandLine, surface);
  std::fflush(stdout);
  return zarvex::app::ExitStatusFor(code);
}
