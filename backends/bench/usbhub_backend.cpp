// The hub driver's view of the bench: "\\.\HCDn" host controllers with their root hubs,
// external hubs by name, per-port connection data and descriptor requests.
#include <algorithm>
#include <cctype>

#include "backends/bench/backends.h"
#include "sim/usb_descriptors.h"

namespace zarvex::platform::bench {
namespace {

constexpr uint32_t kErrorInvalidFunction = 1;
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint8_t kHighSpeed = 2;

std::string Lower(std::string s) {
  // Casts to unsigned char before tolower, as tolower requires for negative char values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class ControllerHandle final : public UsbControllerHandle {
 public:
  ControllerHandle(sim::Bench* bench, int controller) : bench_(bench), controller_(controller) {}
  uint32_t GetDriverKeyName(std::string* name) override {
    *name = bench_->Controllers()[controller_].driverKey;
    return 0;
  }
  uint32_t GetRootHubName(std::string* name) override {
    *name = bench_->Hubs()[bench_->Controllers()[controller_].rootHub].name;
    return 0;
  }

 private:
  sim::Bench* bench_;
  int controller_;
};

class HubHandle final : public UsbHandle {
 public:
  // Keeps a reference to the hub's entry inside bench->Hubs().
  HubHandle(sim::Bench* bench, int hub) : bench_(bench), hub_(bench->Hubs()[hub]) {}
  // Hub handles answer the controller-only requests with kErrorInvalidFunction.
  uint32_t GetDriverKeyName(std::string*) override { return kErrorInvalidFunction; }
  uint32_t GetRootHubName(std::string*) override { return kErrorInvalidFunction; }
  uint32_t GetNodeInformation(uint32_t* numberOfPorts) override {
    *numberOfPorts = hub_.ports;
    return 0;
  }
  uint32_t GetConnectionInformation(uint32_t port, UsbConnectionInfo* info) override {
    // Ports are numbered from 1 to hub_.ports. A present camera reports its device descriptor; a
    // hub reports isHub and its own descriptor. An empty port, or one whose camera is absent,
    // returns 0 with info left all zero, so connected stays false. Both connected kinds report
    // high speed.
    if (port == 0 || port > hub_.ports) return kErrorInvalidParameter;
    *info = UsbConnectionInfo{};
    std::vector<uint8_t> d;
    if (const int cam = Camera(port); cam >= 0) {
      d = sim::CameraDeviceDescriptor(bench_->Config(static_cast<size_t>(cam)));
    } else if (const int hub = hub_.hubAt[port]; hub >= 0) {
      info->isHub = true;
      d = sim::HubDeviceDescriptor(bench_->Hubs()[hub].vid, bench_->Hubs()[hub].pid);
    } else {
      return 0;
    }
    info->connected = true;
    info->speed = kHighSpeed;
    info->descriptor = ParseDeviceDescriptor(d.data());
    return 0;
  }
  uint32_t GetConnectionName(uint32_t port, std::string* hubName) override {
    // Only ports that hold a hub have a name; camera and empty ports return
    // kErrorInvalidParameter.
    if (port == 0 || port > hub_.ports || hub_.hubAt[port] < 0) return kErrorInvalidParameter;
    *hubName = bench_->Hubs()[hub_.hubAt[port]].name;
    return 0;
  }
  uint32_t GetDescriptor(uint32_t port, uint8_t type, uint8_t index, uint16_t, uint16_t length,
                         std::vector<uint8_t>* answer) override {
    if (port == 0 || port > hub_.ports) return kErrorInvalidParameter;
    std::vector<uint8_t> d;
    bool known = true;
    if (const int cam = Camera(port); cam >= 0) {
      const sim::CameraConfig& c = bench_->Config(static_cast<size_t>(cam));
      // Types 1, 2 and 3 are the standard USB device, configuration and string descriptors. For a
      // camera, a string index it lacks fails just like an unknown type.
      if (type == 1) d = sim::CameraDeviceDescriptor(c);
      else if (type == 2) d = sim::CameraConfigurationDescriptor(c);
      else if (type == 3) known = sim::CameraStringDescriptor(c, index, &d);
      else known = false;
    } else if (const int hub = hub_.hubAt[port]; hub >= 0) {
      if (type == 1) d = sim::HubDeviceDescriptor(bench_->Hubs()[hub].vid, bench_->Hubs()[hub].pid);
      else if (type == 2) d = sim::HubConfigurationDescriptor();
      else known = false;
    } else {
      return hr::kErrorGenFailure;  // nothing on the port
    }
    if (!known) return hr::kErrorGenFailure;  // the device stalls the request
    // Truncated to the requested length: an 18-byte device descriptor asked for with length 8
    // returns its first 8 bytes, and larger lengths return the whole descriptor.
    d.resize(std::min<size_t>(d.size(), length));
    *answer = std::move(d);
    return 0;
  }

 private:
  // Returns the bench index of the camera on the port, or -1 when there is none or it is absent,
  // so an absent camera looks like an empty port everywhere.
  int Camera(uint32_t port) const {
    const int cam = hub_.cameraAt[port];
    return cam >= 0 && bench_->Present(static_cast<size_t>(cam)) ? cam : -1;
  }
  sim::Bench* bench_;
  const sim::BenchHub& hub_;
};

class BenchUsbHubDriver final : public UsbHubDriver {
 public:
  explicit BenchUsbHubDriver(sim::Bench* bench) : bench_(bench) {}
  std::unique_ptr<UsbHandle> Open(const std::string& name, uint32_t* error) override {
    *error = 0;
    // The "\\.\" prefix; names without it always fail with kErrorFileNotFound.
    const std::string prefix = "\\\\.\\";
    if (name.rfind(prefix, 0) == 0) {
      const std::string rest = name.substr(prefix.size());
      // Only a single digit is parsed: "\\.\hcd1" in any case opens controller 1 if it exists.
      // "HCD10" and out-of-range controllers fall through to the hub-name search.
      if (rest.size() == 4 && Lower(rest.substr(0, 3)) == "hcd" && std::isdigit(static_cast<unsigned char>(rest[3]))) {
        const size_t n = static_cast<size_t>(rest[3] - '0');
        if (n < bench_->Controllers().size()) return std::make_unique<ControllerHandle>(bench_, static_cast<int>(n));
      }
      // Hub names are compared case-insensitively with the text after the prefix.
      for (size_t h = 0; h < bench_->Hubs().size(); ++h)
        if (Lower(bench_->Hubs()[h].name) == Lower(rest)) return std::make_unique<HubHandle>(bench_, static_cast<int>(h));
    }
    *error = hr::kErrorFileNotFound;
    return nullptr;
  }

 private:
  sim::Bench* bench_;
};

}  // namespace

std::unique_ptr<UsbHubDriver> MakeUsbHubDriver(sim::Bench* bench) { return std::make_unique<BenchUsbHubDriver>(bench); }

}  // namespace zarvex::platform::bench
