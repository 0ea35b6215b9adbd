// How the camera commands reach cameras: the backend (a bench file, or the system's cameras)
// and the options that choose one camera.
#pragma once
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "zarvex/camera.h"
#include "cli/commands.h"

namespace zarvex::cli {

struct CameraOptions {
  std::string bench;  // --bench FILE (else ZARVEX_BENCH)
  int index = 0;
  std::string location;
  std::string hub;
  int port = 0;
};

// Adds --bench and --json to a camera command.
void AddBackendOptions(CLI::App& command, CameraOptions& options, Context& context);
// Adds --bench, --json and the options that choose one camera.
void AddCameraOptions(CLI::App& command, CameraOptions& options, Context& context);

// Serves the platform from the chosen bench for as long as it lives. Without a bench there is
// no camera backend on this system yet: Ready() is false and Explain() says so.
class CameraBackend {
 public:
  CameraBackend();
  ~CameraBackend();
  // Opens the bench; false with a message on standard error when the bench cannot be opened.
  bool Start(const CameraOptions& options, Context& context);
  bool Ready() const;
  static const char* Explain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Opens the chosen camera; reports a failure (one line, non-zero exit) and answers false.
bool OpenChosenCamera(camera& cam, const CameraOptions& options, Context& context);

}  // namespace zarvex::cli
