// The one seam between the Linux backend and the kernel: where sysfs and /dev are, how a node
// is opened and asked, and where uevents of video devices come from. Production uses the real
// ones; tests put a stand-in kernel behind it.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace zarvex::platform::linux_backend {

// A video device that came or went: the uevent's action ("add", "remove") and its sysfs path
// (the absolute path under the sysfs root, as the monitor reports it).
struct Uevent {
  std::string action;
  std::string sysPath;
};

// Receives uevents until it is destroyed.
class UeventMonitor {
 public:
  virtual ~UeventMonitor() = default;
};

class Kernel {
 public:
  virtual ~Kernel() = default;
  virtual std::string SysRoot() const = 0;  // "/sys"
  virtual std::string DevRoot() const = 0;  // "/dev"
  // A file descriptor, or -errno.
  virtual int Open(const std::string& path, int flags) = 0;
  virtual void Close(int fd) = 0;
  // The system call's non-negative answer, or -errno.
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  // Calls `onEvent` on a thread of its own for each uevent of the video4linux subsystem.
  // Null when no monitor can be started.
  virtual std::unique_ptr<UeventMonitor> MonitorVideoDevices(std::function<void(const Uevent&)> onEvent) = 0;
};

// The running system's kernel.
Kernel& SystemKernel();

}  // namespace zarvex::platform::linux_backend
