// The hub driver over sysfs and usbfs: "\\.\HCDn" is the n-th USB bus in bus-number order,
// hubs are opened by the names their instance ids give; port data and the device and
// configuration descriptors come from sysfs, string descriptors from a control transfer on
// the device's usbfs node (which needs no claimed interface).
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>

#include "backends/linux/backends.h"
#include "backends/linux/errno_status.h"
#include "backends/linux/sysfs_tree.h"

namespace zarvex::platform::linux_backend {
namespace {

// Numeric errors returned to callers of the hub driver; 0 means success in every method.
constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorInvalidParameter = 87;
// At most ten controllers, because a "\\.\HCDn" name carries a single digit.
constexpr int kHostControllers = 10;
// The standard USB descriptor type numbers.
constexpr uint8_t kDeviceType = 1, kConfigurationType = 2, kStringType = 3;
constexpr unsigned kTransferTimeoutMs = 1000;

// Used so opened names match regardless of case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hubs are named from these ids, so Open must make the same root-versus-device choice to find a
// hub again.
std::string InstanceIdOf(const UsbDevice& d) {
  return d.IsRootHub() ? RootHubInstanceId(d.name, d.superSpeed) : DeviceInstanceId(d.vid, d.pid, d.name);
}

std::vector<UsbDevice> RootHubs(const Kernel& kernel) {
  std::vector<UsbDevice> roots;
  for (UsbDevice& d : ListUsbDevices(kernel))
    if (d.IsRootHub()) roots.push_back(std::move(d));
  // ListUsbDevices orders by name text ("usb10" before "usb2"), so the roots are sorted again by
  // bus number to make HCDn the n-th bus.
  std::sort(roots.begin(), roots.end(), [](const UsbDevice& a, const UsbDevice& b) { return a.place.bus < b.place.bus; });
  return roots;
}

// The speed the hub driver reports: 0 low, 1 full, 2 high, 3 super.
uint8_t SpeedOf(const UsbDevice& d) {
  // Speed in Mb/s, with a missing attribute taken as 480: "1.5" gives 0, "12" gives 1, "480" gives
  // 2 and "5000" gives 3.
  const auto text = ReadAttribute(d.dir, "speed").value_or("480");
  const double mbps = std::strtod(text.c_str(), nullptr);
  return mbps >= 5000 ? 3 : mbps >= 480 ? 2 : mbps >= 12 ? 1 : 0;
}

class ControllerHandle final : public UsbControllerHandle {
 public:
  explicit ControllerHandle(UsbDevice root) : root_(std::move(root)) {}
  uint32_t GetDriverKeyName(std::string* name) override {
    *name = "{36fc9e60-c465-11cf-8056-444553540000}\\" + std::to_string(root_.place.bus);
    return 0;
  }
  uint32_t GetRootHubName(std::string* name) override {
    *name = HubName(InstanceIdOf(root_));
    return 0;
  }

 private:
  UsbDevice root_;
};

class HubHandle final : public UsbHandle {
 public:
  HubHandle(Kernel* kernel, UsbDevice hub) : kernel_(kernel), hub_(std::move(hub)) {}
  // Only the controller handle answers these two queries.
  uint32_t GetDriverKeyName(std::string*) override { return kErrorInvalidFunction; }
  uint32_t GetRootHubName(std::string*) override { return kErrorInvalidFunction; }
  uint32_t GetNodeInformation(uint32_t* numberOfPorts) override {
    *numberOfPorts = static_cast<uint32_t>(hub_.maxchild);
    return 0;
  }
  uint32_t GetConnectionInformation(uint32_t port, UsbConnectionInfo* info) override {
    // Ports are numbered from 1 to maxchild.
    if (port == 0 || port > static_cast<uint32_t>(hub_.maxchild)) return kErrorInvalidParameter;
    *info = UsbConnectionInfo{};
    const auto child = Child(port);
    if (!child) return 0;
    const std::vector<uint8_t> d = ReadFileBytes(child->dir / "descriptors");
    // The descriptors file starts with the 18-byte device descriptor; a short read or a wrong type
    // is reported as an empty port.
    if (d.size() < 18 || d[1] != kDeviceType) return 0;  // left while we looked
    info->connected = true;
    info->isHub = child->IsHub();
    info->speed = SpeedOf(*child);
    info->descriptor = ParseDeviceDescriptor(d.data());
    return 0;
  }
  uint32_t GetConnectionName(uint32_t port, std::string* hubName) override {
    // Fails for port 0, an empty port or a non-hub device, since only hubs have names that Open
    // accepts.
    const auto child = port == 0 ? std::nullopt : Child(port);
    if (!child || !child->IsHub()) return kErrorInvalidParameter;
    *hubName = HubName(InstanceIdOf(*child));
    return 0;
  }
  uint32_t GetDescriptor(uint32_t port, uint8_t type, uint8_t index, uint16_t languageId, uint16_t length,
                         std::vector<uint8_t>* answer) override {
    if (port == 0 || port > static_cast<uint32_t>(hub_.maxchild)) return kErrorInvalidParameter;
    const auto child = Child(port);
    if (!child) return hr::kErrorGenFailure;  // nothing on the port
    std::vector<uint8_t> d;
    // Device descriptors and configuration index 0 are read from sysfs without a transfer; every
    // other type or index goes to the device.
    if (type == kDeviceType || (type == kConfigurationType && index == 0)) {
      d = ReadFileBytes(child->dir / "descriptors");
      if (d.size() < 18) return hr::kErrorGenFailure;
      if (type == kDeviceType) {
        d.resize(18);
      } else {
        // Dropping the device descriptor leaves the configuration descriptors, whose bytes 2 and 3
        // hold the first one's total length, little-endian: 0x29 0x00 keeps 41 bytes.
        d.erase(d.begin(), d.begin() + 18);
        const size_t total = d.size() >= 4 ? static_cast<size_t>(d[2] | (d[3] << 8)) : 0;
        if (total < 4 || total > d.size()) return hr::kErrorGenFailure;
        d.resize(total);  // the first configuration only
      }
    } else {
      if (const uint32_t e = Transfer(*child, type, index, languageId, length, &d)) return e;
    }
    // Trimmed to the requested length whatever the source.
    d.resize(std::min<size_t>(d.size(), length));
    *answer = std::move(d);
    return 0;
  }

 private:
  std::optional<UsbDevice> Child(uint32_t port) const {
    // Root hub on bus 1 with port 2 gives "1-2"; hub "1-2" with port 3 gives "1-2.3".
    const std::string name = hub_.IsRootHub() ? std::to_string(hub_.place.bus) + "-" + std::to_string(port)
                                              : hub_.name + "." + std::to_string(port);
    return FindUsbDevice(*kernel_, name);
  }

  // A standard GET_DESCRIPTOR on the device's usbfs node.
  uint32_t Transfer(const UsbDevice& device, uint8_t type, uint8_t index, uint16_t languageId, uint16_t length,
                    std::vector<uint8_t>* answer) {
    const int fd = kernel_->Open(device.devNode, O_RDWR);
    if (fd < 0) return Win32ErrorOfErrno(-fd, device.devNode);
    // A zero-filled buffer of the requested length for the answer.
    answer->assign(length, 0);
    usbdevfs_ctrltransfer t{};
    // A device-to-host standard request, with request 6 being GET_DESCRIPTOR. wValue holds the
    // type in its high byte and the index in its low byte, so string index 2 gives 0x0302.
    t.bRequestType = 0x80;
    t.bRequest = 6;
    t.wValue = static_cast<uint16_t>((type << 8) | index);
    t.wIndex = languageId;
    t.wLength = length;
    t.timeout = kTransferTimeoutMs;
    t.data = answer->data();
    const int r = kernel_->Ioctl(fd, USBDEVFS_CONTROL, &t);
    // The node is closed before the result is examined, on success and failure alike.
    kernel_->Close(fd);
    if (r < 0) {
      answer->clear();
      return Win32ErrorOfErrno(-r, device.devNode);
    }
    // The ioctl returns the number of bytes received, which can be fewer than requested.
    answer->resize(static_cast<size_t>(r));
    return 0;
  }

  Kernel* kernel_;
  UsbDevice hub_;
};

class UsbfsHubDriver final : public UsbHubDriver {
 public:
  explicit UsbfsHubDriver(Kernel* kernel) : kernel_(kernel) {}
  std::unique_ptr<UsbHandle> Open(const std::string& name, uint32_t* error) override {
    *error = 0;
    // Only names with the "\\.\" prefix are looked up; any other name, or one that matches
    // nothing, yields the file-not-found error and null.
    const std::string prefix = "\\\\.\\";
    if (name.rfind(prefix, 0) == 0) {
      const std::string rest = Lower(name.substr(prefix.size()));
      // "HCD0" to "HCD9", in any case, opens the controller at that index in bus order; an index
      // past the present buses fails.
      if (rest.size() == 4 && rest.rfind("hcd", 0) == 0 && std::isdigit(static_cast<unsigned char>(rest[3]))) {
        std::vector<UsbDevice> roots = RootHubs(*kernel_);
        const size_t n = static_cast<size_t>(rest[3] - '0');
        if (n < roots.size() && n < kHostControllers) return std::make_unique<ControllerHandle>(std::move(roots[n]));
      } else {
        // Any other name is compared, ignoring case, with the name built for each present hub, so
        // names from GetRootHubName and GetConnectionName open again.
        for (UsbDevice& d : ListUsbDevices(*kernel_))
          if (d.IsHub() && Lower(HubName(InstanceIdOf(d))) == rest) return std::make_unique<HubHandle>(kernel_, std::move(d));
      }
    }
    *error = hr::kErrorFileNotFound;
    return nullptr;
  }

 private:
  Kernel* kernel_;
};

}  // namespace

std::unique_ptr<UsbHubDriver> MakeUsbHubDriver(Kernel* kernel) { return std::make_unique<UsbfsHubDriver>(kernel); }

}  // namespace zarvex::platform::linux_backend
