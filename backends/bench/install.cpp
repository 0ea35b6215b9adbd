/*
 * Opens a bench file and replaces the process's platform services and clock with ones backed by
 * it. The returned owner keeps the bench, the service objects and whatever it replaced, so its
 * destructor can put the old setup back. The environment entry point keeps one such owner alive
 * until exit.
 */
#include "backends/bench/install.h"

#include <cstdlib>

#include "backends/bench/backends.h"

namespace zarvex::platform::bench {

std::unique_ptr<BenchServices> Open(const std::string& path, std::string* error) {
  std::string ignored;
  // Points a null error argument at a local string, so the bench's open can always write a
  // message.
  if (!error) error = &ignored;
  auto bench = sim::Bench::Open(path, error);
  if (!bench) return nullptr;
  std::unique_ptr<BenchServices> owner(new BenchServices());
  owner->bench_ = std::move(bench);
  sim::Bench* b = owner->bench_.get();
  owner->capture_ = MakeCaptureSystem(b);
  owner->devices_ = MakeDeviceTree(b);
  owner->usb_ = MakeUsbHubDriver(b);
  owner->notifier_ = MakeDeviceNotifier(b);
  owner->services_.capture = owner->capture_.get();
  owner->services_.devices = owner->devices_.get();
  owner->services_.usb = owner->usb_.get();
  owner->services_.notifier = owner->notifier_.get();
  // Recorded before installing, so the destructor restores exactly what was in place before.
  owner->previous_ = GetServices();
  InstallServices(owner->services_);
  owner->previousClock_ = &GetClock();
  if (b->RealTime()) {
    SetClock(nullptr);
  } else if (!dynamic_cast<VirtualClock*>(&GetClock())) {
    owner->clock_ = std::make_unique<VirtualClock>();
    SetClock(owner->clock_.get());
  }
  return owner;
}

BenchServices::~BenchServices() {
  InstallServices(previous_);
  SetClock(previousClock_);
  std::string ignored;
  bench_->Flush(&ignored);
}

bool InstallFromEnvironment(std::string* error) {
  const char* path = std::getenv("ZARVEX_BENCH");
  if (!path || !*path) return true;
  static std::unique_ptr<BenchServices> installed;
  // Resets first, so the old owner restores its services before the new Open records them as
  // previous.
  installed.reset();
  installed = Open(path, error);
  if (!installed) return false;
  static bool registered = false;
  // The exit handler is registered only once, however often this function runs.
  if (!registered) std::atexit([] { installed.reset(); });
  registered = true;
  return true;
}

}  // namespace zarvex::platform::bench
