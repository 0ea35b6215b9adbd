/*
 * Chooses at start-up between a bench named by ZARVEX_BENCH and the system's cameras. For the
 * system's cameras, the Linux services are kept in Impl for as long as the backend exists.
 */
#include "station/camera_backend.h"

#include <cstdlib>

#include "backends/bench/install.h"
#include "backends/linux/install.h"

namespace zarvex::station {

struct CameraBackend::Impl {
  std::unique_ptr<platform::linux_backend::LinuxServices> system;
};

CameraBackend::CameraBackend() : impl_(std::make_unique<Impl>()) {}
CameraBackend::~CameraBackend() = default;

bool CameraBackend::Start(std::string* error) {
  // A set but empty variable counts as unset and falls through to the system's cameras.
  if (const char* bench = std::getenv("ZARVEX_BENCH"); bench && *bench) {
    return platform::bench::InstallFromEnvironment(error);
  }
  // Nothing on this path reports failure, so Start returns true.
  impl_->system = std::make_unique<platform::linux_backend::LinuxServices>(&platform::linux_backend::SystemKernel());
  return true;
}

}  // namespace zarvex::station
