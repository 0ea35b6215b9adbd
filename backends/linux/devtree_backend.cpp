// The device database over sysfs: the video interfaces of the capture functions form the
// imaging class; every sysfs directory asked about gets a device node number, and its ids,
// properties and parent are read from sysfs when asked.
#include <cstring>
#include <map>
#include <mutex>

#include "backends/linux/backends.h"
#include "backends/linux/video_functions.h"

namespace zarvex::platform::linux_backend {
namespace {

constexpr uint32_t kErrorInvalidData = 13;
constexpr DevInst kFirst = 0x100;  // device nodes are kFirst + index; 0 is never one

// What a device-node number names on disk at the moment of asking. kGone covers unknown numbers,
// vanished directories and directories matching none of the other shapes.
enum class Kind { kInterface, kDevice, kController, kGone };

class SysfsDeviceTree final : public DeviceTree {
 public:
  explicit SysfsDeviceTree(Kernel* kernel) : kernel_(kernel) {}

  uint32_t GetClassDevices(const Guid& setupClass, std::vector<DevInst>* devices) override {
    devices->clear();
    // Only the imaging class is answered; any other class returns 0 with an empty list. Non-USB
    // functions are skipped.
    if (!(setupClass == kImagingDeviceClass)) return 0;  // uvcvideo functions are all imaging devices
    for (const VideoFunction& f : ListVideoFunctions(*kernel_))
      if (f.usb) devices->push_back(Handle(f.interfaceDir));
    return 0;
  }

  uint32_t GetDeviceId(DevInst device, std::string* instanceId) override {
    fs::path dir;
    switch (Classify(device, &dir)) {
      case Kind::kInterface: {
        const auto usb = ReadUsbDevice(*kernel_, dir.parent_path());
        if (!usb) break;  // left since it was classified
        *instanceId = InterfaceInstanceId(usb->vid, usb->pid, InterfaceNumber(dir), usb->name);
        return 0;
      }
      case Kind::kDevice: {
        const auto usb = ReadUsbDevice(*kernel_, dir);
        if (!usb) break;
        *instanceId = usb->IsRootHub() ? RootHubInstanceId(usb->name, usb->superSpeed)
                                       : DeviceInstanceId(usb->vid, usb->pid, usb->name);
        return 0;
      }
      case Kind::kController: {
        // Reads the attribute as hex, so "1a2b" gives 0x1a2b; a missing attribute reads as 0.
        const auto hex = [&](const char* name) {
          return static_cast<uint16_t>(std::strtoul(ReadAttribute(dir, name).value_or("0").c_str(), nullptr, 16));
        };
        *instanceId = ControllerInstanceId(hex("vendor"), hex("device"), dir.filename().string());
        return 0;
      }
      case Kind::kGone: break;
    }
    return hr::kErrorInvalidHandle;
  }

  uint32_t GetRegistryProperty(DevInst device, DeviceProperty property, uint8_t* buffer, uint32_t capacity,
                               uint32_t* required) override {
    fs::path dir;
    const Kind kind = Classify(device, &dir);
    if (kind == Kind::kGone) return hr::kErrorInvalidHandle;
    std::string value;
    if (kind == Kind::kInterface) {
      const auto usb = ReadUsbDevice(*kernel_, dir.parent_path());
      if (!usb) return hr::kErrorInvalidHandle;  // left since it was classified
      // The USB device's parent directory, read as a USB device; when it is not one, bus and
      // devnum below fall back to 0.
      const auto hub = ReadUsbDevice(*kernel_, usb->dir.parent_path());
      const uint8_t mi = InterfaceNumber(dir);
      // Takes the last entry of the port path: ports {1, 3} give 3, and a device with no ports
      // uses 0.
      const int port = usb->place.ports.empty() ? 0 : usb->place.ports.back();
      switch (property) {
        case DeviceProperty::BusAddress: {
          const uint32_t address = BusAddress(port, mi);
          value.assign(4, '\0');
          // Stored little-endian, low byte first.
          for (int i = 0; i < 4; ++i) value[i] = static_cast<char>(address >> (8 * i));
          break;
        }
        case DeviceProperty::LocationInformation:
          value = LocationText(port, hub ? hub->place.bus : 0, hub ? hub->devnum : 0) + '\0';
          break;
        case DeviceProperty::HardwareId: value = HardwareIds(usb->vid, usb->pid, usb->bcd, mi); break;
        case DeviceProperty::FriendlyName: value = FriendlyName(dir) + '\0'; break;
      }
    } else if (property == DeviceProperty::HardwareId) {
      std::string id;
      // Devices and controllers answer only HardwareId: their id cut at the last backslash,
      // followed by two NULs. A failure to get the id is returned as it is.
      if (const uint32_t e = GetDeviceId(device, &id)) return e;
      value = id.substr(0, id.rfind('\\')) + std::string(2, '\0');
    } else {
      return kErrorInvalidData;
    }
    const uint32_t size = static_cast<uint32_t>(value.size());
    if (required) *required = size;
    if (!buffer || capacity < size) return hr::kErrorInsufficientBuffer;
    std::memcpy(buffer, value.data(), size);
    return 0;
  }

  uint32_t GetParent(DevInst device, DevInst* parent) override {
    fs::path dir;
    const Kind kind = Classify(device, &dir);
    if (kind == Kind::kGone) return hr::kErrorInvalidHandle;
    // Controllers are the top of the tree. Any other node's parent is its parent directory's
    // number, which is handed out here if that directory was never seen before.
    if (kind == Kind::kController) return hr::kErrorFileNotFound;
    *parent = Handle(dir.parent_path());
    return 0;
  }

 private:
  static uint8_t InterfaceNumber(const fs::path& dir) {
    // The attribute is read as hex, so "0a" gives 10; a missing attribute gives 0.
    return static_cast<uint8_t>(std::strtoul(ReadAttribute(dir, "bInterfaceNumber").value_or("0").c_str(), nullptr, 16));
  }

  // The name of the function's capture node, as the capture listing gives it.
  std::string FriendlyName(const fs::path& interfaceDir) {
    // Scans the whole capture listing on each call; with no match the name is empty, and the
    // property is a lone NUL.
    for (const VideoFunction& f : ListVideoFunctions(*kernel_))
      if (f.usb && f.interfaceDir == interfaceDir) return f.node.friendlyName;
    return {};
  }

  // Numbers are handed out on first sight of a path and never reused: the first directory gets
  // 0x100, the next 0x101, and a repeated path gets its old number back. mutex_ guards handles_
  // and dirs_.
  DevInst Handle(const fs::path& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [it, added] = handles_.emplace(dir.string(), static_cast<DevInst>(kFirst + dirs_.size()));
    if (added) dirs_.push_back(dir);
    return it->second;
  }

  Kind Classify(DevInst device, fs::path* dir) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (device < kFirst || device - kFirst >= dirs_.size()) return Kind::kGone;
      *dir = dirs_[device - kFirst];
    }
    std::error_code ec;
    if (!fs::is_directory(*dir, ec)) return Kind::kGone;
    // Tested before the device case: a directory with bInterfaceNumber whose parent is a USB
    // device counts as an interface.
    if (ReadAttribute(*dir, "bInterfaceNumber") && ReadUsbDevice(*kernel_, dir->parent_path())) return Kind::kInterface;
    if (ReadUsbDevice(*kernel_, *dir)) return Kind::kDevice;
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
      UsbPlace place;
      // A directory holding a child whose name parses as a USB name with no port path counts as a
      // controller.
      if (ParseUsbName(entry.path().filename().string(), &place) && place.ports.empty()) return Kind::kController;
    }
    return Kind::kGone;
  }

  Kernel* kernel_;
  std::mutex mutex_;
  std::map<std::string, DevInst> handles_;
  std::vector<fs::path> dirs_;
};

}  // namespace

std::unique_ptr<DeviceTree> MakeDeviceTree(Kernel* kernel) { return std::make_unique<SysfsDeviceTree>(kernel); }

}  // namespace zarvex::platform::linux_backend
