/*
 * Installs the four Linux-backed platform services for as long as the object lives. Its destructor
 * reinstalls the set that was active before.
 */
#include "backends/linux/install.h"

#include "backends/linux/backends.h"

namespace zarvex::platform::linux_backend {

LinuxServices::LinuxServices(Kernel* kernel)
    : capture_(MakeCaptureSystem(kernel)),
      devices_(MakeDeviceTree(kernel)),
      usb_(MakeUsbHubDriver(kernel)),
      notifier_(MakeDeviceNotifier(kernel)) {
  services_.capture = capture_.get();
  services_.devices = devices_.get();
  services_.usb = usb_.get();
  services_.notifier = notifier_.get();
  // Captured before installing, so the destructor body restores it before the owned services are
  // freed.
  previous_ = GetServices();
  InstallServices(services_);
}

LinuxServices::~LinuxServices() { InstallServices(previous_); }

}  // namespace zarvex::platform::linux_backend
