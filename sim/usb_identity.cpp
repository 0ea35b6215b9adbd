/*
 * Produces the Windows-style identity texts of simulated controllers, hubs and cameras. Each place
 * in the device tree is named by a chain text, and PlaceHash turns that text into the eight hex
 * digits embedded in instance ids, so the same tree gives the same ids on every run. DerivePlace
 * fills a CameraPlace one field at a time. For each field it takes the bench override when there
 * is one, and otherwise derives the text from the camera's ids, interface number, port and hub.
 */
#include "sim/usb_identity.h"

#include <cstdio>

#include "sim/bench.h"

namespace zarvex::sim {
namespace {

std::string Format(const char* fmt, auto... args) {
  char buf[512];
  // snprintf cuts off output past 511 characters instead of writing beyond buf.
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

std::string PlaceHash(const std::string& chain) {
  uint32_t h = 2166136261u;  // FNV-1a
  // The empty chain keeps the starting value and prints as "811c9dc5".
  for (unsigned char c : chain) h = (h ^ c) * 16777619u;
  return Format("%08x", h);
}

std::string RootHubInstanceId(const std::string& chain) { return "USB\\ROOT_HUB30\\4&" + PlaceHash(chain) + "&0&0"; }

std::string ExternalHubInstanceId(uint16_t vid, uint16_t pid, uint32_t port, const std::string& chain) {
  return Format("USB\\VID_%04X&PID_%04X\\5&%s&0&%u", vid, pid, PlaceHash(chain).c_str(), port);
}

std::string HubName(const std::string& instanceId) {
  std::string name = instanceId;
  for (char& c : name)
    if (c == '\\') c = '#';
  return name + "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
}

std::string ControllerInstanceId(int index) {
  // Only the last field varies: index 0 ends in "A0" and index 1 in "A1".
  return Format("PCI\\VEN_8086&DEV_A36D&SUBSYS_00000000&REV_10\\3&11583659&0&%02X", 0xA0 + index);
}

CameraPlace DerivePlace(const CameraConfig& c, const BenchHub& hub, uint32_t port, const std::string& chain,
                        uint32_t enumeration) {
  CameraPlace p;
  const IdentityOverrides& o = c.identity;
  const std::string hash = PlaceHash(chain);
  // The enumeration count is part of the id, so each return after a restart gets a new instance id
  // and, derived from it, a new device path.
  p.instanceId = o.instanceId.value_or(
      Format("USB\\VID_%04X&PID_%04X&MI_%02X\\6&%s&%u&%04X", c.vid, c.pid, c.interfaceNumber, hash.c_str(), enumeration,
             c.interfaceNumber));
  p.parentInstanceId = o.parentInstanceId.value_or(
      Format("USB\\VID_%04X&PID_%04X\\5&%s&0&%u", c.vid, c.pid, PlaceHash(chain + "/parent").c_str(), port));
  if (o.devicePath) {
    p.devicePath = *o.devicePath;
  } else {
    // The interface instance id with '\' as '#', lower case, and the capture interface class.
    std::string body = p.instanceId;
    for (char& ch : body) {
      if (ch == '\\') ch = '#';
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    p.devicePath = "\\\\?\\" + body + "#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global";
  }
  if (o.hardwareId) {
    // Hardware ids form a list of NUL-terminated texts closed by an empty one, so an override,
    // being a single entry, is followed by two NULs.
    p.hardwareIds = *o.hardwareId + std::string(2, '\0');
  } else {
    p.hardwareIds = Format("USB\\VID_%04X&PID_%04X&REV_%04X&MI_%02X", c.vid, c.pid, c.bcdDevice, c.interfaceNumber);
    p.hardwareIds.push_back('\0');
    p.hardwareIds += Format("USB\\VID_%04X&PID_%04X&MI_%02X", c.vid, c.pid, c.interfaceNumber);
    p.hardwareIds += std::string(2, '\0');
  }
  // For example, port 3 on hub 1 gives "Port_#0003.Hub_#0001".
  p.locationText = o.locationText.value_or(Format("Port_#%04u.Hub_#%04d", port, hub.number));
  p.friendlyName = o.friendlyName.value_or(c.product.empty() ? "USB Video Device" : c.product);
  // The system reports the interface's bus address two higher for the second function.
  p.busAddress = o.busAddress.value_or(c.interfaceNumber == 2 ? port + 2 : port);
  p.port = port;
  return p;
}

}  // namespace zarvex::sim
