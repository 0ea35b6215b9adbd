// Serving the platform interfaces from the Linux kernel (the real one, or a stand-in behind
// the seam) for as long as the returned owner lives.
#pragma once
#include <memory>

#include "backends/linux/kernel.h"
#include "platform/capture.h"
#include "platform/devtree.h"
#include "platform/notify.h"
#include "platform/services.h"
#include "platform/usbhub.h"

namespace zarvex::platform::linux_backend {

class LinuxServices {
 public:
  explicit LinuxServices(Kernel* kernel);  // installs the services
  ~LinuxServices();                        // puts back what was installed before
  LinuxServices(const LinuxServices&) = delete;
  LinuxServices& operator=(const LinuxServices&) = delete;

  const Services& Installed() const { return services_; }

 private:
  std::unique_ptr<CaptureSystem> capture_;
  std::unique_ptr<DeviceTree> devices_;
  std::unique_ptr<UsbHubDriver> usb_;
  std::unique_ptr<DeviceNotifier> notifier_;
  Services services_;
  Services previous_;
};

}  // namespace zarvex::platform::linux_backend
