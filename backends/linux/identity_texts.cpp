/*
 * Builds Windows-style identity strings (instance ids, hub names, device paths, hardware ids,
 * location text) from a device's sysfs name and USB ids. ParseUsbName turns a name like "1-2.3"
 * into a bus and a chain of ports, and ParentUsbName steps one level up that chain. PlaceHash
 * turns a name into the eight hex digits that fill the per-parent part of each id.
 */
#include "backends/linux/identity_texts.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace zarvex::platform::linux_backend {
namespace {

// Formats into a fixed 512-byte buffer: longer output is cut, and the buffer always ends in a NUL.
std::string Format(const char* fmt, auto... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

const char* const kCaptureInterfaceClass = "{65e8773d-8f56-11d0-a3b9-00a0c9223196}";

// A decimal number of 1..3 digits filling [begin, end).
bool Number(const std::string& s, size_t begin, size_t end, int* out) {
  // An empty range or more than three characters fails, and each character must be an ASCII digit,
  // so "12" gives 12 while "1a" fails.
  if (begin >= end || end - begin > 3) return false;
  int v = 0;
  for (size_t i = begin; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

bool ParseUsbName(const std::string& name, UsbPlace* place) {
  UsbPlace p;
  // A root hub: "usb3" gives bus 3 and no ports, while "usb" alone fails because the digit range
  // is empty.
  if (name.rfind("usb", 0) == 0) {
    if (!Number(name, 3, name.size(), &p.bus)) return false;
    *place = p;
    return true;
  }
  const size_t dash = name.find('-');
  // The bus is read before the dash, then each dot-separated piece is a port. Port 0 or an empty
  // piece, as in "1-2..3" or "1-", fails, and *place is written only on success.
  if (dash == std::string::npos || !Number(name, 0, dash, &p.bus)) return false;
  size_t start = dash + 1;
  for (;;) {
    const size_t dot = name.find('.', start);
    const size_t end = dot == std::string::npos ? name.size() : dot;
    int port = 0;
    if (!Number(name, start, end, &port) || port == 0) return false;
    p.ports.push_back(port);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  *place = p;
  return true;
}

std::string ParentUsbName(const std::string& name) {
  UsbPlace p;
  if (!ParseUsbName(name, &p) || p.ports.empty()) return {};
  // "1-2" hangs on root hub "usb1", while deeper names drop their last ".port", so "1-2.3" gives
  // "1-2".
  if (p.ports.size() == 1) return "usb" + std::to_string(p.bus);
  return name.substr(0, name.rfind('.'));
}

std::string PlaceHash(const std::string& text) {
  // FNV-1a over the bytes, so the same sysfs name yields the same eight digits after every replug.
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return Format("%08x", h);
}

std::string InterfaceInstanceId(uint16_t vid, uint16_t pid, uint8_t mi, const std::string& deviceName) {
  // Hashes the device's own name and repeats the interface number at the end.
  return Format("USB\\VID_%04X&PID_%04X&MI_%02X\\6&%s&0&%04X", vid, pid, mi, PlaceHash(deviceName).c_str(), mi);
}

std::string DeviceInstanceId(uint16_t vid, uint16_t pid, const std::string& deviceName) {
  UsbPlace p;
  // "1-2.3" uses the hash of "1-2" and ends with port 3; a name that does not parse ends with port
  // 0.
  const int port = ParseUsbName(deviceName, &p) && !p.ports.empty() ? p.ports.back() : 0;
  return Format("USB\\VID_%04X&PID_%04X\\5&%s&0&%d", vid, pid, PlaceHash(ParentUsbName(deviceName)).c_str(), port);
}

std::string RootHubInstanceId(const std::string& rootName, bool superSpeed) {
  // Uses "30" for a SuperSpeed root hub and "20" otherwise.
  return Format("USB\\ROOT_HUB%s\\4&%s&0&0", superSpeed ? "30" : "20", PlaceHash(rootName).c_str());
}

std::string ControllerInstanceId(uint16_t vendor, uint16_t device, const std::string& controllerName) {
  return Format("PCI\\VEN_%04X&DEV_%04X\\3&%s&0&00", vendor, device, PlaceHash(controllerName).c_str());
}

std::string HubName(const std::string& instanceId) {
  std::string name = instanceId;
  for (char& c : name)
    if (c == '\\') c = '#';
  return name + "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
}

std::string UsbDevicePath(const std::string& interfaceInstanceId) {
  std::string body = interfaceInstanceId;
  // Backslashes become '#' and every other character becomes lower case, so "USB\VID_..." turns
  // into "usb#vid_...".
  for (char& c : body) c = c == '\\' ? '#' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "\\\\?\\" + body + "#" + kCaptureInterfaceClass + "\\global";
}

std::string OtherDevicePath(const std::string& nodeName) {
  return "\\\\?\\v4l#" + nodeName + "#" + kCaptureInterfaceClass + "\\global";
}

std::string HardwareIds(uint16_t vid, uint16_t pid, uint16_t bcd, uint8_t mi) {
  std::string ids = Format("USB\\VID_%04X&PID_%04X&REV_%04X&MI_%02X", vid, pid, bcd, mi);
  // Two ids separated by a NUL; the two trailing NULs end the second id and then the list.
  ids.push_back('\0');
  ids += Format("USB\\VID_%04X&PID_%04X&MI_%02X", vid, pid, mi);
  return ids + std::string(2, '\0');
}

std::string LocationText(int port, int hubBus, int hubDevnum) {
  // Port 3 on the hub at bus 1, device 2, gives "Port_#0003.Hub_#1002".
  return Format("Port_#%04d.Hub_#%04d", port, hubBus * 1000 + hubDevnum);
}

// For port 3, interface 2 gives 5 and any other interface gives 3.
uint32_t BusAddress(int port, uint8_t mi) { return static_cast<uint32_t>(mi == 2 ? port + 2 : port); }

}  // namespace zarvex::platform::linux_backend
