// The Windows forms of the identity texts the camera library parses, made from what sysfs says
// about a device: its place on the bus (the sysfs name "B-P.P.P" of a USB device, "usbB" of a
// root hub), idVendor, idProduct, bcdDevice and the interface number. The per-parent ids the
// system would invent are hashes of the sysfs names, so a camera that leaves and comes back
// on the same port gets the same texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zarvex::platform::linux_backend {

// A sysfs USB device name: "usb1" (a root hub: no ports) or "1-2.3" (bus 1, port 2, port 3).
struct UsbPlace {
  int bus = 0;
  std::vector<int> ports;
};
bool ParseUsbName(const std::string& name, UsbPlace* place);
// The name of the hub the device hangs on ("1-2.3" -> "1-2", "1-2" -> "usb1"); empty for a
// root hub.
std::string ParentUsbName(const std::string& name);

std::string PlaceHash(const std::string& text);  // eight lower-case hex digits

std::string InterfaceInstanceId(uint16_t vid, uint16_t pid, uint8_t mi, const std::string& deviceName);
std::string DeviceInstanceId(uint16_t vid, uint16_t pid, const std::string& deviceName);
std::string RootHubInstanceId(const std::string& rootName, bool superSpeed);
std::string ControllerInstanceId(uint16_t vendor, uint16_t device, const std::string& controllerName);
// The hub driver's name of a hub: its instance id with '\' as '#' and the hub interface GUID.
std::string HubName(const std::string& instanceId);

// "\\?\usb#vid_..&pid_..&mi_..#<instance>#{capture class}\global" from the interface's id.
std::string UsbDevicePath(const std::string& interfaceInstanceId);
// Capture nodes that are not USB functions (their path does not start with "\\?\usb").
std::string OtherDevicePath(const std::string& nodeName);
// "USB\VID_xxxx&PID_xxxx&REV_xxxx&MI_xx", then without the revision; a double-NUL list.
std::string HardwareIds(uint16_t vid, uint16_t pid, uint16_t bcd, uint8_t mi);
// "Port_#0003.Hub_#1002"; the hub number is the hub's bus number times 1000 plus its device
// number, unique on the system.
std::string LocationText(int port, int hubBus, int hubDevnum);
// The bus address the system reports for a function: the port, two higher for interface 2.
uint32_t BusAddress(int port, uint8_t mi);

}  // namespace zarvex::platform::linux_backend
