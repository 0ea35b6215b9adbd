// A kernel stand-in for the Linux backend's tests: from a bench file it builds a sysfs tree
// and a /dev folder in a scratch folder (controllers, hubs, USB devices with their descriptor
// files and uevent attributes, interfaces, a capture and a metadata node per camera) and
// answers the backend's system calls from the bench's simulated chips: VIDIOC_QUERYCAP,
// UVCIOC_CTRL_QUERY as uvcvideo would pass it to the camera, and USBDEVFS_CONTROL descriptor
// requests. A camera that leaves or comes back changes the tree and sends the uevents.
// Device side only: no host library code.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "backends/linux/kernel.h"
#include "platform/os/clock.h"
#include "sim/bench.h"

namespace zarvex::test {

class FakeKernel final : public platform::linux_backend::Kernel {
 public:
  // Loads the bench and builds the tree under `root`; null with *error when the bench cannot
  // be opened. Runs the process on a virtual clock while it lives (unless one is installed).
  static std::unique_ptr<FakeKernel> Open(const std::string& benchPath, const std::filesystem::path& root,
                                          std::string* error);
  ~FakeKernel() override;

  sim::Bench& Bench() { return *bench_; }

  // The kernel.
  // The tree as the bench is now: a camera whose restart came due while nothing asked the
  // bench (the host only slept) is announced before the backend reads sysfs.
  std::string SysRoot() const override {
    if (bench_->CameraCount()) bench_->Present(0);
    return (root_ / "sys").string();
  }
  std::string DevRoot() const override { return (root_ / "dev").string(); }
  int Open(const std::string& path, int flags) override;
  void Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  std::unique_ptr<platform::linux_backend::UeventMonitor> MonitorVideoDevices(
      std::function<void(const platform::linux_backend::Uevent&)> onEvent) override;

  // What the system would answer instead: every open fails with `err` (0: opens work again),
  // or the next extension-unit queries answer `err` without reaching the camera.
  void FailOpens(int err) { std::lock_guard<std::mutex> l(mutex_); openErrno_ = err; }
  void FailQueries(int err, int count = 1) {
    std::lock_guard<std::mutex> l(mutex_);
    queryErrno_ = err;
    queryFailures_ = count;
  }

  // The /dev paths of a present camera's capture and metadata nodes (empty while it is away).
  std::string CaptureNode(size_t camera) const;
  std::string MetadataNode(size_t camera) const;
  size_t OpenDescriptors() const { std::lock_guard<std::mutex> l(mutex_); return fds_.size(); }

 private:
  FakeKernel() = default;
  struct OpenFile;
  class Monitor;

  void Build();
  void AddHub(size_t hub, int bus, const std::filesystem::path& parentDir, const std::string& name);
  void AddOtherDevices();
  void AddCamera(size_t camera);
  void RemoveCamera(size_t camera);
  void OnBusChange(sim::BusChange change, const std::string& devicePath);
  void Emit(const std::string& action, const std::string& sysPath);
  std::string UsbName(int hub, uint32_t port) const;
  int NextDevnum(int bus) { return ++devnum_[bus]; }
  int FreeNodeNumber() const;
  bool FindNode(const std::string& path, OpenFile* f) const;  // under mutex_
  int CaptureQuery(const OpenFile& f, void* argument);
  int UsbControl(const OpenFile& f, void* argument);

  std::filesystem::path root_;
  std::unique_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::VirtualClock> clock_;
  platform::Clock* previousClock_ = nullptr;

  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> hubDirs_;      // per bench hub
  std::vector<std::string> hubNames_;               // sysfs names
  std::vector<int> hubBus_;
  std::map<size_t, std::vector<std::string>> cameraFiles_;  // what a present camera added
  std::map<std::string, std::pair<int, bool>> nodes_;       // dev path -> camera (-1 other) and metadata
  std::map<std::string, std::pair<int, int>> usbNodes_;     // usbfs path -> camera or (-2 - hub)
  std::map<size_t, std::pair<std::string, std::string>> cameraNodes_;  // capture, metadata dev paths
  std::map<int, int> devnum_;
  std::map<int, std::shared_ptr<OpenFile>> fds_;
  int nextFd_ = 1000;
  int openErrno_ = 0, queryErrno_ = 0, queryFailures_ = 0;
  std::vector<Monitor*> monitors_;
};

}  // namespace zarvex::test
