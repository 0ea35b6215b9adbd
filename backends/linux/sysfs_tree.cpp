/*
 * Reads sysfs attribute files and turns USB device and video4linux directories into UsbDevice and
 * VideoNode records. ReadAttribute and UeventValue return raw text, which the private
 * NumberAttribute parses into numbers. ReadUsbDevice and ReadVideoNode first canonicalize the
 * directory, so each record holds the resolved path rather than a symlink. The listing functions
 * read every entry of their directory, drop entries that fail to parse, and sort the rest.
 */
#include "backends/linux/sysfs_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zarvex::platform::linux_backend {
namespace {

// Returns nullopt for a missing or empty file, or for text that starts with no digit in the given
// base. Trailing text is ignored, so "1.5" in base 10 gives 1.
std::optional<unsigned long> NumberAttribute(const fs::path& dir, const std::string& name, int base) {
  const auto text = ReadAttribute(dir, name);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text->c_str(), &end, base);
  if (end == text->c_str()) return std::nullopt;
  return v;
}

// Resolves symlinks such as the entries of bus/usb/devices. Any filesystem error gives an empty
// path, which both readers treat as absent.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  return ec ? fs::path() : c;
}

}  // namespace

std::optional<std::string> ReadAttribute(const fs::path& dir, const std::string& name) {
  std::ifstream in(dir / name, std::ios::binary);
  if (!in) return std::nullopt;
  // The whole file is read as bytes.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

std::vector<uint8_t> ReadFileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Matches only at the start of a line, and the first match wins: key "DEVNAME" on "DEVNAME=video0"
// yields "video0".
std::string UeventValue(const fs::path& dir, const std::string& key) {
  const auto text = ReadAttribute(dir, "uevent");
  if (!text) return {};
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

std::optional<UsbDevice> ReadUsbDevice(const Kernel& kernel, const fs::path& dir) {
  UsbDevice d;
  d.dir = Canonical(dir);
  if (d.dir.empty()) return std::nullopt;
  d.name = d.dir.filename().string();
  // Both ids are parsed as hex. Without either id, or with a name that is not a USB device name,
  // the directory is not taken as a device.
  const auto vid = NumberAttribute(d.dir, "idVendor", 16), pid = NumberAttribute(d.dir, "idProduct", 16);
  if (!ParseUsbName(d.name, &d.place) || !vid || !pid) return std::nullopt;
  d.vid = static_cast<uint16_t>(*vid);
  d.pid = static_cast<uint16_t>(*pid);
  // Missing optional attributes become 0.
  d.bcd = static_cast<uint16_t>(NumberAttribute(d.dir, "bcdDevice", 16).value_or(0));
  d.deviceClass = static_cast<uint8_t>(NumberAttribute(d.dir, "bDeviceClass", 16).value_or(0));
  d.devnum = static_cast<int>(NumberAttribute(d.dir, "devnum", 10).value_or(0));
  d.maxchild = static_cast<int>(NumberAttribute(d.dir, "maxchild", 10).value_or(0));
  // speed is in Mb/s, and 5000 or more counts as SuperSpeed.
  d.superSpeed = NumberAttribute(d.dir, "speed", 10).value_or(0) >= 5000;
  std::string devName = UeventValue(d.dir, "DEVNAME");
  // Without DEVNAME the usbfs path is built from bus and devnum, so bus 1, devnum 4 gives
  // "bus/usb/001/004".
  if (devName.empty()) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "bus/usb/%03d/%03d", d.place.bus, d.devnum);
    devName = buf;
  }
  d.devNode = kernel.DevRoot() + "/" + devName;
  return d;
}

std::optional<UsbDevice> FindUsbDevice(const Kernel& kernel, const std::string& name) {
  // A name containing '/' could reach outside bus/usb/devices, so it is refused, as is an empty
  // name.
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const fs::path link = fs::path(kernel.SysRoot()) / "bus/usb/devices" / name;
  std::error_code ec;
  if (!fs::exists(link, ec)) return std::nullopt;
  return ReadUsbDevice(kernel, link);
}

std::vector<UsbDevice> ListUsbDevices(const Kernel& kernel) {
  std::vector<UsbDevice> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(kernel.SysRoot()) / "bus/usb/devices", ec)) {
    const std::string name = entry.path().filename().string();
    // Interface entries contain a colon, as in "1-2:1.0".
    if (name.find(':') != std::string::npos) continue;  // an interface
    if (auto d = ReadUsbDevice(kernel, entry.path())) out.push_back(std::move(*d));
  }
  // Sorted as text, so "1-10" comes before "1-2".
  std::sort(out.begin(), out.end(), [](const UsbDevice& a, const UsbDevice& b) { return a.name < b.name; });
  return out;
}

std::optional<VideoNode> ReadVideoNode(const Kernel& kernel, const fs::path& dir) {
  VideoNode n;
  n.dir = Canonical(dir);
  if (n.dir.empty()) return std::nullopt;
  n.name = n.dir.filename().string();
  // Only "video..." directories are taken. stoi throws for "video" or a non-numeric tail, and the
  // throw means the entry is not a node; "video3x" still reads as 3.
  if (n.name.rfind("video", 0) != 0) return std::nullopt;
  try {
    n.number = std::stoi(n.name.substr(5));
  } catch (...) {
    return std::nullopt;
  }
  std::string devName = UeventValue(n.dir, "DEVNAME");
  // Falls back to the directory name, so the node becomes "/dev/video0".
  if (devName.empty()) devName = n.name;
  n.devNode = kernel.DevRoot() + "/" + devName;
  n.friendlyName = ReadAttribute(n.dir, "name").value_or("");
  n.index = static_cast<int>(NumberAttribute(n.dir, "index", 10).value_or(0));
  return n;
}

std::vector<VideoNode> ListVideoNodes(const Kernel& kernel) {
  std::vector<VideoNode> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(kernel.SysRoot()) / "class/video4linux", ec))
    if (auto n = ReadVideoNode(kernel, entry.path())) out.push_back(std::move(*n));
  // Sorted by number, so video10 follows video9.
  std::sort(out.begin(), out.end(), [](const VideoNode& a, const VideoNode& b) { return a.number < b.number; });
  return out;
}

}  // namespace zarvex::platform::linux_backend
