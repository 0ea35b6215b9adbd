// Reading the USB devices and video nodes of sysfs (under the kernel's sysfs root).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/identity_texts.h"
#include "backends/linux/kernel.h"

namespace zarvex::platform::linux_backend {

namespace fs = std::filesystem;

// An attribute file's text without its trailing newline; nullopt when it cannot be read.
std::optional<std::string> ReadAttribute(const fs::path& dir, const std::string& name);
std::vector<uint8_t> ReadFileBytes(const fs::path& file);
// KEY=value from the directory's uevent file; empty when absent.
std::string UeventValue(const fs::path& dir, const std::string& key);

struct UsbDevice {
  fs::path dir;  // canonical
  std::string name;
  UsbPlace place;
  int devnum = 0;
  uint16_t vid = 0, pid = 0, bcd = 0;
  uint8_t deviceClass = 0;
  int maxchild = 0;
  bool superSpeed = false;
  std::string devNode;  // the usbfs node under the /dev root
  bool IsHub() const { return deviceClass == 9; }
  bool IsRootHub() const { return place.ports.empty(); }
};

std::optional<UsbDevice> ReadUsbDevice(const Kernel& kernel, const fs::path& dir);
// The device of this sysfs name ("usb1", "1-2.3"), when present.
std::optional<UsbDevice> FindUsbDevice(const Kernel& kernel, const std::string& name);
// Every present USB device (interfaces left out), by name.
std::vector<UsbDevice> ListUsbDevices(const Kernel& kernel);

struct VideoNode {
  std::string name;  // "video0"
  int number = -1;
  fs::path dir;      // canonical sysfs directory of the node
  std::string devNode;
  std::string friendlyName;
  int index = 0;     // the node's index on its device (the metadata node comes after the capture one)
};

std::optional<VideoNode> ReadVideoNode(const Kernel& kernel, const fs::path& dir);
// The nodes of /sys/class/video4linux in number order.
std::vector<VideoNode> ListVideoNodes(const Kernel& kernel);

}  // namespace zarvex::platform::linux_backend
