// Serving the platform interfaces from a virtual bench: open a bench file, install its
// services and its clock for as long as the returned owner lives.
#pragma once
#include <memory>
#include <string>

#include "platform/capture.h"
#include "platform/devtree.h"
#include "platform/notify.h"
#include "platform/os/clock.h"
#include "platform/services.h"
#include "platform/usbhub.h"
#include "sim/bench.h"

namespace zarvex::platform::bench {

class BenchServices {
 public:
  ~BenchServices();  // uninstalls the services and the clock, writes the flash files back
  BenchServices(const BenchServices&) = delete;
  BenchServices& operator=(const BenchServices&) = delete;

  sim::Bench& Bench() { return *bench_; }
  const Services& Installed() const { return services_; }

 private:
  friend std::unique_ptr<BenchServices> Open(const std::string& path, std::string* error);
  BenchServices() = default;

  std::unique_ptr<sim::Bench> bench_;
  std::unique_ptr<CaptureSystem> capture_;
  std::unique_ptr<DeviceTree> devices_;
  std::unique_ptr<UsbHubDriver> usb_;
  std::unique_ptr<DeviceNotifier> notifier_;
  Services services_;
  Services previous_;
  std::unique_ptr<VirtualClock> clock_;  // when the process had no virtual clock yet
  Clock* previousClock_ = nullptr;
};

// Loads the bench file and installs its services. A virtual-time bench runs on a virtual
// clock (the installed one if there is one, else its own); a real-time bench on the real one.
std::unique_ptr<BenchServices> Open(const std::string& path, std::string* error);

// For programs: when ZARVEX_BENCH names a bench file, opens it and keeps it installed for the
// rest of the process (flash files are written back at exit). False with *error when the
// variable is set but the bench cannot be opened; true otherwise.
bool InstallFromEnvironment(std::string* error);

}  // namespace zarvex::platform::bench
