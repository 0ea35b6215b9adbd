// The camera's USB string descriptors, read through the hub driver: walk every host
// controller's hub tree to the camera's hub port and ask the device there.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/device/device_location.h"
#include "camera/base/trace_log.h"
#include "camera/link/xu_controls.h"
#include "platform/services.h"
#include "platform/usbhub.h"

namespace zarvex {
namespace {

using platform::UsbConnectionInfo;
using platform::UsbDeviceDescriptor;
using platform::UsbHandle;
using platform::UsbHubDriver;

constexpr int kHostControllers = 10;
constexpr int kMaxHubTiers = 7;            // deeper chains cannot exist on a USB bus
constexpr size_t kMaxStringBytes = 63;     // a converted string fills at most 64 bytes
constexpr size_t kMaxCopiedChars = 32;     // what the caller's outputs receive
constexpr uint8_t kConfigurationType = 2;
constexpr uint8_t kStringType = 3;
constexpr uint8_t kClassInterfaceType = 0x24;
constexpr uint8_t kExtensionUnitSubtype = 6;
constexpr size_t kGuidOffset = 4;

std::string LowerHubPath(std::string s) {
  for (char& c : s) c = c == '#' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// True when a video-control extension-unit descriptor of the configuration carries one of
// the vendor extension-unit GUIDs. Every descriptor is stepped over by its own length.
bool CarriesVendorExtensionUnit(const std::vector<uint8_t>& config) {
  size_t pos = 0;
  while (pos + 2 <= config.size()) {
    const uint8_t length = config[pos];
    if (length == 0) break;
    if (config[pos + 1] == kClassInterfaceType && length >= kGuidOffset + 16 && pos + length <= config.size() &&
        config[pos + 2] == kExtensionUnitSubtype) {
      platform::Guid guid;
      std::copy_n(config.begin() + static_cast<std::ptrdiff_t>(pos + kGuidOffset), 16, guid.bytes.begin());
      if (guid == xu::FirstXuGuid() || guid == xu::SecondXuGuid()) return true;
    }
    pos += length;
  }
  return false;
}

// A string descriptor's UTF-16LE text as single-byte characters (others become '?').
std::string TextOfStringDescriptor(const std::vector<uint8_t>& answer) {
  std::string text;
  const size_t length = answer.empty() ? 0 : std::min<size_t>(answer[0], answer.size());
  for (size_t i = 2; i + 1 < length && text.size() < kMaxStringBytes; i += 2) {
    const unsigned c = answer[i] | (answer[i + 1] << 8);
    if (c == 0) break;
    text.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  return text;
}

struct Wanted {
  uint8_t port = 0;
  std::string hubId;  // lower-cased
  uint16_t vid = 0, pid = 0;
};

struct Strings {
  std::string manufacturer, product, serial;
};

class HubWalk {
 public:
  HubWalk(UsbHubDriver& driver, Wanted wanted) : driver_(driver), wanted_(std::move(wanted)) {}

  // 0 when every controller that opened was walked (or the device was found), else the error
  // of the query that failed.
  uint32_t Run() {
    for (int n = 0; n < kHostControllers && !found_; ++n) {
      uint32_t error = 0;
      std::unique_ptr<UsbHandle> controller = driver_.Open("\\\\.\\HCD" + std::to_string(n), &error);
      if (!controller) continue;  // no such controller
      if (const uint32_t failed = WalkController(*controller)) return failed;
    }
    return 0;
  }

  bool found() const { return found_; }
  const Strings& strings() const { return strings_; }

 private:
  uint32_t WalkController(UsbHandle& controller) {
    std::string driverKey, rootHub;
    if (const uint32_t e = controller.GetDriverKeyName(&driverKey)) return e;
    if (const uint32_t e = controller.GetRootHubName(&rootHub)) return e;
    return WalkHub("\\\\.\\" + rootHub, nullptr, 1);
  }

  // `hubPath` is null for a root hub, whose ports need no hub test.
  uint32_t WalkHub(const std::string& name, const std::string* hubPath, int tier) {
    uint32_t error = 0;
    std::unique_ptr<UsbHandle> hub = driver_.Open(name, &error);
    if (!hub) return error ? error : hr::kErrorInvalidHandle;
    uint32_t ports = 0;
    if (const uint32_t e = hub->GetNodeInformation(&ports)) return e;
    for (uint32_t port = 1; port <= ports && !found_; ++port) {
      UsbConnectionInfo info;
      if (const uint32_t e = hub->GetConnectionInformation(port, &info)) return e;
      if (!info.connected) continue;
      if (info.isHub) {
        if (tier >= kMaxHubTiers) continue;
        std::string child;
        if (const uint32_t e = hub->GetConnectionName(port, &child)) return e;
        const std::string childName = "\\\\.\\" + child;
        if (const uint32_t e = WalkHub(childName, &childName, tier + 1)) return e;
        continue;
      }
      if (port != wanted_.port) continue;
      if (hubPath && LowerHubPath(*hubPath).find(wanted_.hubId) == std::string::npos) continue;
      Examine(*hub, port, info.descriptor);
    }
    return 0;
  }

  // Reads the device's strings and configuration; keeps them when it is the wanted device.
  void Examine(UsbHandle& hub, uint32_t port, const UsbDeviceDescriptor& device) {
    std::optional<uint16_t> languageId;  // asked once per device
    Strings strings;
    strings.manufacturer = ReadString(hub, port, device.iManufacturer, &languageId);
    strings.product = ReadString(hub, port, device.iProduct, &languageId);
    strings.serial = ReadString(hub, port, device.iSerialNumber, &languageId);

    std::vector<uint8_t> config;
    if (hub.GetDescriptor(port, kConfigurationType, 0, 0, 2048, &config) != 0) return;
    if (!CarriesVendorExtensionUnit(config)) return;
    const bool anyIdentity = wanted_.vid == 0 && wanted_.pid == 0;
    if (!anyIdentity && (wanted_.vid != device.idVendor || wanted_.pid != device.idProduct)) return;
    strings_ = std::move(strings);
    found_ = true;
  }

  static std::string ReadString(UsbHandle& hub, uint32_t port, uint8_t index, std::optional<uint16_t>* languageId) {
    if (index == 0) return {};
    std::vector<uint8_t> answer;
    if (!*languageId) {
      if (hub.GetDescriptor(port, kStringType, 0, 0, 4, &answer) != 0 || answer.size() < 4 || answer[0] < 4)
        return {};
      *languageId = static_cast<uint16_t>(answer[2] | (answer[3] << 8));
    }
    if (hub.GetDescriptor(port, kStringType, index, **languageId, 255, &answer) != 0) return {};
    return TextOfStringDescriptor(answer);
  }

  UsbHubDriver& driver_;
  Wanted wanted_;
  bool found_ = false;
  Strings strings_;
};

void CopyOut(char* out, const std::string& text) {
  if (!out) return;
  const size_t n = std::min(text.size(), kMaxCopiedChars);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

Status GetCameraDescriptorStrings(const DeviceLocation& location, char* manufacturer, char* product,
                                  char* serial) {
  Wanted wanted;
  wanted.port = location.port;
  wanted.hubId = std::string(location.hubId, strnlen(location.hubId, kLocationTextSize));
  for (char& c : wanted.hubId) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  wanted.vid = location.VID;
  wanted.pid = location.PID;

  Strings strings;
  uint32_t walkStatus = 0;
  if (UsbHubDriver* driver = platform::GetServices().usb) {
    HubWalk walk(*driver, std::move(wanted));
    walkStatus = walk.Run();
    if (walk.found()) strings = walk.strings();
  }
  CopyOut(manufacturer, strings.manufacturer);
  CopyOut(product, strings.product);
  CopyOut(serial, strings.serial);
  return static_cast<Status>(walkStatus);
}

Status GetDescriptorStringOfCamera(const char* devicePath, char* friendlyName, char* manufacturer, char* product,
                                   char* serial) {
  LOG_IN("camera::GetDescriptorString");
  DeviceLocation location;
  GetCameraInformationOS(devicePath, friendlyName, &location, nullptr);  // not found: an empty record
  const Status result = GetCameraDescriptorStrings(location, manufacturer, product, serial);
  LOG_OUT("camera::GetDescriptorString");
  return result;
}

}  // namespace zarvex
