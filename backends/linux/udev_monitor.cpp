/*
 * Runs a libudev netlink monitor, filtered to video4linux, on a thread of its own and passes each
 * event's action and sysfs path to the callback. StartUdevMonitor creates the udev context, the
 * monitor and an eventfd and places them in a shared MonitorState. The UdevMonitor destructor sets
 * the stop flag, writes to the eventfd to wake the thread's poll, and then joins the thread.
 */
#include "backends/linux/udev_monitor.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

namespace zarvex::platform::linux_backend {
namespace {

// What the monitor thread uses; it lives as long as its last user, so that a callback that
// ends its own monitor (by subscribing again) leaves the thread nothing freed under it.
struct MonitorState {
  MonitorState(udev* c, udev_monitor* m, int fd, std::function<void(const Uevent&)> e)
      : context(c), monitor(m), stopFd(fd), onEvent(std::move(e)) {}
  // Runs only once both the thread and the UdevMonitor have dropped their shared_ptr.
  ~MonitorState() {
    ::close(stopFd);
    udev_monitor_unref(monitor);
    udev_unref(context);
  }
  udev* context;
  udev_monitor* monitor;
  int stopFd;
  std::function<void(const Uevent&)> onEvent;
  std::atomic<bool> stopped{false};
};

void Run(const std::shared_ptr<MonitorState>& s) {
  pollfd fds[2] = {{udev_monitor_get_fd(s->monitor), POLLIN, 0}, {s->stopFd, POLLIN, 0}};
  while (!s->stopped) {
    // With no timeout, poll blocks until a uevent arrives or the stop write; an error such as
    // EINTR just loops.
    if (::poll(fds, 2, -1) < 0) continue;  // interrupted
    // Stopping takes priority: once the eventfd is readable or the flag is set, any queued uevents
    // are left unread.
    if (fds[1].revents || s->stopped) return;
    if (!(fds[0].revents & POLLIN)) continue;
    udev_device* device = udev_monitor_receive_device(s->monitor);
    if (!device) continue;
    const char* action = udev_device_get_action(device);
    const char* path = udev_device_get_syspath(device);
    // An event with no action or path is skipped, and the device is released either way.
    if (action && path) s->onEvent(Uevent{action, path});
    udev_device_unref(device);
  }
}

class UdevMonitor final : public UeventMonitor {
 public:
  explicit UdevMonitor(std::shared_ptr<MonitorState> state) : state_(std::move(state)) {
    // The thread holds its own copy of the state, so a detached thread can still use it after this
    // object is gone.
    thread_ = std::thread([s = state_] { Run(s); });
  }
  ~UdevMonitor() override {
    state_->stopped = true;
    const uint64_t one = 1;
    (void)!::write(state_->stopFd, &one, sizeof one);
    // A thread cannot join itself, so when the destructor runs inside the callback the thread is
    // detached and ends once Run returns.
    if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();  // a callback ending its own monitor
    else thread_.join();
  }

 private:
  std::shared_ptr<MonitorState> state_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<UeventMonitor> StartUdevMonitor(std::function<void(const Uevent&)> onEvent) {
  udev* context = udev_new();
  if (!context) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  // If any step fails, everything created so far is released and null is returned.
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
  return std::make_unique<UdevMonitor>(std::make_shared<MonitorState>(context, monitor, stopFd, std::move(onEvent)));
}

}  // namespace zarvex::platform::linux_backend
