#include "cli/camera_selection.h"

#include <cstdio>
#include <cstdlib>

#include "backends/bench/install.h"

namespace zarvex::cli {

struct CameraBackend::Impl {
  std::unique_ptr<platform::bench::BenchServices> bench;
};

CameraBackend::CameraBackend() : impl_(std::make_unique<Impl>()) {}
CameraBackend::~CameraBackend() = default;

bool CameraBackend::Start(const CameraOptions& options, Context& context) {
  std::string path = options.bench;
  if (path.empty()) {
    if (const char* env = std::getenv("ZARVEX_BENCH"); env && *env) path = env;
  }
  if (path.empty()) return true;
  std::string error;
  impl_->bench = platform::bench::Open(path, &error);
  if (!impl_->bench) {
    std::fprintf(stderr, "zarvex-cli: cannot open the bench: %s\n", error.c_str());
    context.exitStatus = 2;
    return false;
  }
  return true;
}

bool CameraBackend::Ready() const { return impl_->bench != nullptr; }

const char* CameraBackend::Explain() {
  return "no camera backend serves this system yet; name a bench file with --bench FILE or ZARVEX_BENCH";
}

void AddBackendOptions(CLI::App& command, CameraOptions& options, Context& context) {
  command.add_option("--bench", options.bench, "bench file to use instead of the system's cameras");
  command.add_flag("--json", context.json, "print JSON");
}

void AddCameraOptions(CLI::App& command, CameraOptions& options, Context& context) {
  AddBackendOptions(command, options, context);
  auto* index = command.add_option("--index", options.index, "camera index in the list (default 0)")
                    ->check(CLI::NonNegativeNumber);
  auto* location = command.add_option("--location", options.location, "camera whose location text occurs in TEXT");
  auto* hub = command.add_option("--hub", options.hub, "hub instance id (with --port)");
  auto* port = command.add_option("--port", options.port, "port on that hub")->check(CLI::Range(1, 255));
  hub->needs(port);
  port->needs(hub);
  location->excludes(hub)->excludes(index);
  hub->excludes(index);
}

bool OpenChosenCamera(camera& cam, const CameraOptions& options, Context& context) {
  Status s;
  std::string what;
  if (!options.location.empty()) {
    s = cam.VantrelCam_Init_Location(options.location.c_str());
    what = "opening the camera at location \"" + options.location + "\"";
  } else if (!options.hub.empty()) {
    s = cam.VantrelCam_Init_Hub_Port(options.hub.c_str(), options.port);
    what = "opening the camera on port " + std::to_string(options.port) + " of " + options.hub;
  } else {
    s = cam.VantrelCam_Init_IC('e', options.index);
    what = "opening camera " + std::to_string(options.index);
    if (s == status::kNothingToDo) {
      std::fprintf(stderr, "zarvex-cli: no camera with index %d\n", options.index);
      context.exitStatus = 1;
      return false;
    }
  }
  if (s != status::kOk) {
    ReportFailure(context, what, s);
    return false;
  }
  return true;
}

}  // namespace zarvex::cli
