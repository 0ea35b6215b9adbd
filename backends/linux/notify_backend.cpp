// Arrival and removal of video functions from the kernel's uevents. A removed node's sysfs
// directory is gone by the time its uevent comes, so the device paths of the functions seen
// are kept from the subscription on.
#include <map>
#include <mutex>

#include "backends/linux/backends.h"
#include "backends/linux/video_functions.h"

namespace zarvex::platform::linux_backend {
namespace {

class UeventNotifier final : public DeviceNotifier {
 public:
  explicit UeventNotifier(Kernel* kernel) : kernel_(kernel) {}
  ~UeventNotifier() override { Subscribe(nullptr); }

  void Subscribe(std::function<void(DeviceChange, const std::string&)> callback) override {
    monitor_.reset();  // its thread has ended when this returns
    {
      std::lock_guard<std::mutex> lock(mutex_);
      callback_ = std::move(callback);
      known_.clear();
      if (!callback_) return;
      for (const VideoFunction& f : ListVideoFunctions(*kernel_))
        if (f.usb) known_[f.node.dir.string()] = {f.devicePath, f.interfaceDir.string()};
    }
    monitor_ = kernel_->MonitorVideoDevices([this](const Uevent& e) { OnEvent(e); });
  }

 private:
  struct Known {
    std::string devicePath;
    std::string function;  // the interface directory
  };

  void OnEvent(const Uevent& e) {
    std::function<void(DeviceChange, const std::string&)> callback;
    std::string path;
    DeviceChange change;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!callback_) return;
      if (e.action == "add") {
        if (!Arrived(e.sysPath, &path)) return;
        change = DeviceChange::Arrived;
      } else if (e.action == "remove") {
        auto it = known_.find(e.sysPath);
        if (it == known_.end()) return;  // a metadata node, or a node that was never listed
        path = it->second.devicePath;
        known_.erase(it);
        change = DeviceChange::Removed;
      } else {
        return;
      }
      callback = callback_;
    }
    callback(change, path);
  }

  // Takes a new node in when it is the first capture node of its function.
  bool Arrived(const std::string& sysPath, std::string* devicePath) {
    const auto node = ReadVideoNode(*kernel_, sysPath);
    if (!node) return false;
    const auto f = DescribeNode(*kernel_, *node);
    if (!f || !f->usb || QueryNodeKind(*kernel_, node->devNode) == NodeKind::kOther) return false;
    for (const auto& [dir, known] : known_)
      if (known.function == f->interfaceDir.string()) return false;
    known_[node->dir.string()] = {f->devicePath, f->interfaceDir.string()};
    *devicePath = f->devicePath;
    return true;
  }

  Kernel* kernel_;
  std::mutex mutex_;
  std::function<void(DeviceChange, const std::string&)> callback_;
  std::map<std::string, Known> known_;  // by the node's sysfs directory
  std::unique_ptr<UeventMonitor> monitor_;
};

}  // namespace

std::unique_ptr<DeviceNotifier> MakeDeviceNotifier(Kernel* kernel) { return std::make_unique<UeventNotifier>(kernel); }

}  // namespace zarvex::platform::linux_backend
