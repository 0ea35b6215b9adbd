#include "backends/linux/udev_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <thread>

namespace zarvex::platform::linux_backend {
namespace {

class UdevMonitor final : public UeventMonitor {
 public:
  UdevMonitor(udev* context, udev_monitor* monitor, int stopFd, std::function<void(const Uevent&)> onEvent)
      : context_(context), monitor_(monitor), stopFd_(stopFd), onEvent_(std::move(onEvent)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~UdevMonitor() override {
    const uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::close(stopFd_);
    udev_monitor_unref(monitor_);
    udev_unref(context_);
  }

 private:
  void Run() {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;  // interrupted
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (!device) continue;
      const char* action = udev_device_get_action(device);
      const char* path = udev_device_get_syspath(device);
      if (action && path) onEvent_(Uevent{action, path});
      udev_device_unref(device);
    }
  }

  udev* context_;
  udev_monitor* monitor_;
  int stopFd_;
  std::function<void(const Uevent&)> onEvent_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<UeventMonitor> StartUdevMonitor(std::function<void(const Uevent&)> onEvent) {
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  const int stopFd = ::eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0) {
    udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevMonitor>(context, monitor, stopFd, std::move(onEvent));
}

}  // namespace zarvex::platform::linux_backend
