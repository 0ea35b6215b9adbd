#include "camera/device/device_location.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camera/base/trace_log.h"
#include "platform/devtree.h"
#include "platform/services.h"

namespace zarvex {
namespace {

using platform::DeviceProperty;
using platform::DeviceTree;
using platform::DevInst;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits at `separator`, dropping empty parts.
std::vector<std::string> Split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(separator, start);
    if (end == std::string::npos) end = s.size();
    if (end > start) parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

template <size_t N>
void CopyText(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Text up to the first NUL (a hardware-id list yields its first id).
std::string TextOf(const std::vector<uint8_t>& bytes) {
  std::string s(bytes.begin(), bytes.end());
  return s.substr(0, s.find('\0'));
}

// Four characters from `first` as a hexadecimal number. ':'..'?' count as 10..15, a NUL or a
// space as 0 (so a short id leaves its missing digits 0); any other character is passed over.
uint16_t HexField(const std::string& text, size_t first) {
  unsigned value = 0;
  for (size_t i = first; i < first + 4; ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    if (c >= '0' && c <= '?')
      value = value * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
      value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
    else if (c == '\0' || c == ' ')
      value = value * 16;
  }
  return static_cast<uint16_t>(value);
}

// The interface number: "mi_NN" is the third "&" part of the second "\" part of the id.
uint8_t InterfaceNumber(const std::string& instanceId) {
  const auto parts = Split(instanceId, '\\');
  if (parts.size() < 2) return 0;
  const auto fields = Split(parts[1], '&');
  if (fields.size() < 3) return 0;
  const size_t underscore = fields[2].find('_');
  if (underscore == std::string::npos) return 0;
  return static_cast<uint8_t>(std::atoi(fields[2].c_str() + underscore + 1));
}

// A registry property read the way the system wants it: ask with no buffer, then grow the
// buffer to what the system asks for until it fits. `firstAnswer` is the answer to the first,
// empty query.
uint32_t ReadProperty(DeviceTree& tree, DevInst device, DeviceProperty property, std::vector<uint8_t>* data,
                      uint32_t* firstAnswer = nullptr) {
  constexpr size_t kLargestProperty = 65536;
  data->clear();
  for (bool first = true;; first = false) {
    uint32_t required = 0;
    const uint32_t answer = tree.GetRegistryProperty(device, property, data->empty() ? nullptr : data->data(),
                                                     static_cast<uint32_t>(data->size()), &required);
    if (first && firstAnswer) *firstAnswer = answer;
    if (answer != hr::kErrorInsufficientBuffer) {
      if (answer != 0) data->clear();
      return answer;
    }
    const size_t grown = std::max<size_t>(required, data->size() + 1);
    if (grown > kLargestProperty) {  // a database that never settles
      data->clear();
      return answer;
    }
    data->assign(grown, 0);
  }
}

// Instance id of the device two levels up the tree: the hub the camera's function hangs on.
std::string HubIdOf(DeviceTree& tree, DevInst device) {
  DevInst parent = 0, hub = 0;
  std::string id;
  if (tree.GetParent(device, &parent) != 0 || tree.GetParent(parent, &hub) != 0 || tree.GetDeviceId(hub, &id) != 0)
    return {};
  return id;
}

struct Search {
  DeviceTree& tree;
  std::string path;          // as the caller gave it
  std::string matchPath;     // lower-cased, every '#' a '\'
  bool cameraLog;            // the camera's own lookup logs its steps
  char* friendlyName;        // the camera's context; may be null
  DeviceLocation* location;
};

enum class Outcome { kNotFound, kFound, kDatabaseError };

// Whether the instance id names the device of the path: the id lies inside the path, and
// so does the instance part of its last component.
bool Matches(const Search& s, const std::string& instanceId) {
  if (instanceId.empty() || s.matchPath.find(instanceId) == std::string::npos) {
    if (s.cameraLog) LOG_INF("camera::not match, see the next one.\n");
    return false;
  }
  const auto parts = Split(instanceId, '\\');
  if (parts.size() >= 3) {
    const auto fields = Split(parts[2], '&');
    if (fields.size() >= 2 && s.matchPath.find(fields[1]) == std::string::npos) {
      if (s.cameraLog) LOG_INF("camera::not match, see the next one..\n");
      return false;
    }
  }
  return true;
}

// Fills the record from the matching device; false when the device has no readable bus
// address (it is then passed over and the record stays as it was).
bool ReadDevice(const Search& s, DevInst device, const std::string& instanceId) {
  DeviceLocation found = *s.location;
  CopyText(found.devicePath, s.path);
  CopyText(found.deviceId, instanceId);
  found.MI = InterfaceNumber(instanceId);

  std::vector<uint8_t> data;
  uint32_t firstAnswer = 0;
  ReadProperty(s.tree, device, DeviceProperty::BusAddress, &data, &firstAnswer);
  if (firstAnswer != hr::kErrorInsufficientBuffer) {
    if (s.cameraLog) LOG_DBG("camera::Get_information_OS() ERROR_INSUFFICIENT_BUFFER!");
    return false;
  }
  uint8_t port = data.empty() ? 0 : data[0];
  if (found.MI == 2 && port > 1) port = static_cast<uint8_t>(port - 2);
  found.port = port;

  ReadProperty(s.tree, device, DeviceProperty::LocationInformation, &data);
  CopyText(found.location, TextOf(data));

  ReadProperty(s.tree, device, DeviceProperty::HardwareId, &data);
  const std::string hardwareId = TextOf(data);  // "USB\VID_xxxx&PID_xxxx&REV_xxxx..."
  found.VID = HexField(hardwareId, 8);
  found.PID = HexField(hardwareId, 17);
  found.REV = HexField(hardwareId, 26);

  if (s.cameraLog) {
    if (ReadProperty(s.tree, device, DeviceProperty::FriendlyName, &data) == 0) {
      const std::string name = TextOf(data);
      if (s.friendlyName) {
        const size_t n = std::min(name.size(), kLocationTextSize - 1);
        std::memcpy(s.friendlyName, name.data(), n);
        s.friendlyName[n] = '\0';
      }
      if (!name.empty()) CopyText(found.friendlyName, name);
    }
  }

  CopyText(found.hubId, HubIdOf(s.tree, device));
  *s.location = found;
  return true;
}

Outcome SearchClass(const Search& s, const platform::Guid& setupClass) {
  std::vector<DevInst> devices;
  if (s.tree.GetClassDevices(setupClass, &devices) != 0) {
    if (s.cameraLog) LOG_DBG("camera::SetupDiGetClassDevs fail : INVALID_HANDLE_VALUE\n");
    return Outcome::kDatabaseError;
  }
  for (DevInst device : devices) {
    std::string instanceId;
    if (s.tree.GetDeviceId(device, &instanceId) != 0) {
      if (s.cameraLog) LOG_ERR("camera::Get_information_OS() ERROR or NO ITEM");
      return Outcome::kDatabaseError;
    }
    instanceId = Lower(instanceId);
    if (!Matches(s, instanceId)) continue;
    if (!ReadDevice(s, device, instanceId)) continue;
    if (s.cameraLog) {
      LOG_INF("---------------------------------");
      LOG_INF("HubName:%s", s.location->hubId);
      LOG_INF("DeviceID:%s", s.location->deviceId);
      LOG_INF("Port:%d", s.location->port);
      LOG_INF("MI:%d", s.location->MI);
      LOG_INF("---------------------------------");
    }
    return Outcome::kFound;
  }
  return Outcome::kNotFound;
}

Status FindLocation(const char* devicePath, char* friendlyName, DeviceLocation* location,
                    const platform::Guid* setupClass, bool cameraLog) {
  DeviceTree* tree = platform::GetServices().devices;
  if (!tree) return status::kOk;  // no device database: a system without devices

  std::string matchPath = devicePath;
  std::replace(matchPath.begin(), matchPath.end(), '#', '\\');
  const Search s{*tree, devicePath, Lower(matchPath), cameraLog, friendlyName, location};

  Outcome outcome = SearchClass(s, setupClass ? *setupClass : platform::kImagingDeviceClass);
  if (outcome == Outcome::kNotFound && !setupClass) outcome = SearchClass(s, platform::kCameraClass);
  return outcome == Outcome::kDatabaseError ? status::kNothingToDo : status::kOk;
}

}  // namespace

Status Get_information_OS_By_DevicePath(DeviceLocation* location, const char* devicePath,
                                        const platform::Guid* setupClass) {
  LOG_IN("Get_information_OS_By_DevicePath");
  Status result = status::kInvalidArg;
  if (!location || !devicePath)
    LOG_ERR("Parameter is NULL\r\n");
  else
    result = FindLocation(devicePath, nullptr, location, setupClass, false);
  LOG_OUT("Get_information_OS_By_DevicePath");
  return result;
}

Status GetCameraInformationOS(const char* devicePath, char* friendlyName, DeviceLocation* location,
                              const platform::Guid* setupClass) {
  LOG_IN("camera::Get_information_OS");
  Status result = status::kInvalidArg;
  if (!location)
    LOG_ERR("Parameter is NULL\r\n");
  else
    result = FindLocation(devicePath ? devicePath : "", friendlyName, location, setupClass, true);
  LOG_OUT("camera::Get_information_OS");
  return result;
}

}  // namespace zarvex
