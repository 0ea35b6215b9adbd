// How the camera commands reach cameras: the backend (a bench file, or the system's cameras)
// and the options that choose one camera.
#pragma once
#include <CLI/CLI.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "cli/camera_survey.h"
#include "cli/commands.h"
#include "zarvex/camera.h"

namespace zarvex::cli {

struct CameraOptions {
  std::string bench;  // --bench FILE (else ZARVEX_BENCH)
  double wait = 0;    // --wait SECONDS for the bench's lock
  int index = 0;
  std::string location;
  std::string hub;
  int port = 0;
  std::string serial;  // --camera-serial
  std::string usb;  // VID:PID
};

// Adds --bench, --wait and --json to a camera command.
void AddBackendOptions(CLI::App& command, CameraOptions& options, Context& context);
// Adds those and the options that choose one camera.
void AddCameraOptions(CLI::App& command, CameraOptions& options, Context& context);

// Serves the platform from the chosen bench for as long as it lives; without a bench, from the
// system's real cameras (the Linux backend). Ready() is false only when nothing could be
// installed, and Explain() then says so.
class CameraBackend {
 public:
  CameraBackend();
  ~CameraBackend();
  // Opens the bench; false after reporting when it cannot (exit 3 when another program holds
  // it for longer than --wait, else 2).
  bool Start(const CameraOptions& options, Context& context);
  bool Ready() const;
  static const char* Explain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens the chosen camera; null after reporting a failure (a missing or ambiguous choice lists
// the cameras there are).
std::unique_ptr<camera> OpenChosenCamera(const CameraOptions& options, Context& context);
// Starts the backend and opens the chosen camera; null after reporting a failure.
std::unique_ptr<camera> StartAndOpenChosenCamera(const CameraOptions& options, Context& context, CameraBackend& backend);

// A restarting camera leaves the bus within kLeaveWithinMs of the request and comes back on the
// same hub port within kBackWithinMs (the slowest camera is back in under 6.5 s).
inline constexpr uint32_t kLeaveWithinMs = 200;
inline constexpr uint32_t kBackWithinMs = 10000;
// After a restart request: waits on the platform clock for the camera to leave, closes the
// handle and opens the camera on the port it was on, looking every 250 ms; the status of the
// last attempt.
Status ReopenAfterRestart(camera& cam, const DeviceLocation& where);
// "the camera did not come back on port P of hub "H" within 10 s"
std::string NotBackText(const DeviceLocation& where);

}  // namespace zarvex::cli
