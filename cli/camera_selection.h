// How the camera commands reach cameras: the backend (a bench file, or the system's cameras)
// and the options that choose one camera.
#pragma once
#include <CLI/CLI.hpp>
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

// A restarting camera leaves the bus within kLeaveWithinMs after the request; OpenOnPort then
// looks for it on the port it was on for up to kBackWithinMs (the slowest camera is back in
// under 6.5 s), every kLookEveryMs. The status of the last attempt.
inline constexpr uint32_t kLeaveWithinMs = 200;
inline constexpr uint32_t kBackWithinMs = 10000;
inline constexpr uint32_t kLookEveryMs = 250;
Status OpenOnPort(camera& cam, const DeviceLocation& where);

}  // namespace zarvex::cli
