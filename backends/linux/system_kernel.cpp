// The real kernel behind the seam: system calls on the real /sys and /dev.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "backends/linux/kernel.h"
#include "backends/linux/udev_monitor.h"

namespace zarvex::platform::linux_backend {
namespace {

class SystemKernelImpl final : public Kernel {
 public:
  std::string SysRoot() const override { return "/sys"; }
  std::string DevRoot() const override { return "/dev"; }
  int Open(const std::string& path, int flags) override {
    // O_CLOEXEC keeps the descriptor out of any program started through exec.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  // The result of close is discarded.
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    int r;
    // A call interrupted by a signal is retried, so callers never see EINTR.
    do {
      r = ::ioctl(fd, request, argument);
    } while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : r;
  }
  std::unique_ptr<UeventMonitor> MonitorVideoDevices(std::function<void(const Uevent&)> onEvent) override {
    return StartUdevMonitor(std::move(onEvent));
  }
};

}  // namespace

Kernel& SystemKernel() {
  // A function-local static, created once on first use with thread-safe initialization and shared
  // by every caller.
  static SystemKernelImpl kernel;
  return kernel;
}

}  // namespace zarvex::platform::linux_backend
