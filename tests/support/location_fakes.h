// Small stand-ins for the device database and the hub driver, for the edges of the location
// rules that the bench does not reach.
#pragma once
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zarvex/camera.h"
#include "platform/devtree.h"
#include "platform/services.h"
#include "platform/usbhub.h"

namespace zarvex::testing_location {

using platform::DevInst;
using platform::DeviceProperty;

// Answers property queries with the system's insufficient-buffer protocol.
class FakeDeviceTree : public platform::DeviceTree {
 public:
  // One device in the tree. A parent of 0 makes GetParent report file-not-found, which ends a walk
  // upwards. The property bytes are returned as stored by GetRegistryProperty.
  struct Node {
    std::string instanceId;
    DevInst parent = 0;  // 0: the root
    std::map<DeviceProperty, std::vector<uint8_t>> properties;
  };

  // Handles are issued from 1 upwards by pre-increment, so 0 never names a node and stays free to
  // mean "no parent". For example, the first Add returns 1 and the second returns 2.
  DevInst Add(Node node) {
    nodes_[++last_] = std::move(node);
    return last_;
  }
  // A present device of `setupClass` whose grandparent is a hub with instance id `hubId`.
  DevInst AddFunction(const platform::Guid& setupClass, const std::string& instanceId, const std::string& hubId,
                      uint32_t busAddress, const std::string& hardwareIds) {
    // The hub is added with parent 0. A walk up from the function goes function, composite, hub,
    // and then ends.
    const DevInst hub = Add({hubId, 0, {}});
    // At this point last_ equals the hub's handle, so the composite's id ends in that number and
    // stays distinct across AddFunction calls.
    const DevInst composite = Add({"USB\\COMPOSITE\\" + std::to_string(last_), hub, {}});
    Node function{instanceId, composite, {}};
    // Only the low byte of busAddress is kept, as a 4-byte value. For example, address 3 is stored
    // as {3, 0, 0, 0}.
    function.properties[DeviceProperty::BusAddress] = {static_cast<uint8_t>(busAddress), 0, 0, 0};
    // The added '\0' and the one that Text appends end the list with two zero bytes. For example,
    // "A" becomes {'A', 0, 0}.
    function.properties[DeviceProperty::HardwareId] = Text(hardwareIds + '\0');
    const DevInst device = Add(std::move(function));
    // Only the function is registered under the class. The hub and the composite never appear in
    // GetClassDevices.
    classes_.push_back({setupClass, device});
    return device;
  }
  // Uses at(), so an unknown handle throws std::out_of_range.
  Node& node(DevInst device) { return nodes_.at(device); }
  static std::vector<uint8_t> Text(const std::string& s) {
    std::vector<uint8_t> bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
  }

  // When nonzero, GetClassDevices returns it without touching the output vector.
  uint32_t classError = 0;

  // Devices come back in the order AddFunction registered them.
  uint32_t GetClassDevices(const platform::Guid& setupClass, std::vector<DevInst>* devices) override {
    if (classError) return classError;
    devices->clear();
    for (const auto& [cls, device] : classes_)
      if (cls == setupClass) devices->push_back(device);
    return 0;
  }
  uint32_t GetDeviceId(DevInst device, std::string* instanceId) override {
    auto it = nodes_.find(device);
    if (it == nodes_.end()) return hr::kErrorFileNotFound;
    *instanceId = it->second.instanceId;
    return 0;
  }
  // *required is set before the capacity check, so a caller can ask with capacity 0, size a buffer
  // and ask again. For example, a 5-byte property with capacity 4 gives required 5 and the
  // insufficient-buffer error. A missing property returns 13 and leaves *required unwritten.
  uint32_t GetRegistryProperty(DevInst device, DeviceProperty property, uint8_t* buffer, uint32_t capacity,
                               uint32_t* required) override {
    // Unlike GetDeviceId, an unknown handle throws here instead of returning an error code.
    const auto& props = nodes_.at(device).properties;
    auto it = props.find(property);
    if (it == props.end()) return 13;  // ERROR_INVALID_DATA
    *required = static_cast<uint32_t>(it->second.size());
    if (capacity < it->second.size()) return hr::kErrorInsufficientBuffer;
    std::memcpy(buffer, it->second.data(), it->second.size());
    return 0;
  }
  uint32_t GetParent(DevInst device, DevInst* parent) override {
    const DevInst p = nodes_.at(device).parent;
    // On a root node *parent is left unwritten.
    if (p == 0) return hr::kErrorFileNotFound;
    *parent = p;
    return 0;
  }

 private:
  std::map<DevInst, Node> nodes_;
  // These are (class, device) pairs in the order they were registered. A device could be listed
  // under several classes.
  std::vector<std::pair<platform::Guid, DevInst>> classes_;
  DevInst last_ = 0;
};

// A device on a hub port: its descriptor, configuration and strings in one language.
struct FakeUsbDevice {
  platform::UsbDeviceDescriptor descriptor;
  std::vector<uint8_t> configuration;
  uint16_t languageId = 0x0409;
  std::map<uint8_t, std::string> strings;
};

// Hubs by name (without the "\\.\" prefix); a port holds a device or a hub name.
class FakeUsbHubDriver : public platform::UsbHubDriver {
 public:
  // A non-empty hub makes the port report a hub, and GetConnectionName returns that name. A hub
  // port may hold no device.
  struct Port {
    std::string hub;  // non-empty: a hub of this name is plugged in
    std::unique_ptr<FakeUsbDevice> device;
  };
  // Open of a controller name looks up the number that follows the prefix here.
  std::map<int, std::string> controllers;  // HCD number -> root hub name
  // This maps hub name to port number to Port. A port missing from the inner map reads as not
  // connected.
  std::map<std::string, std::map<uint32_t, Port>> hubs;
  // A hub without an entry here reports 4 ports.
  std::map<std::string, uint32_t> portCounts;
  // When nonzero, GetRootHubName on every handle returns it instead of a name.
  uint32_t rootHubNameError = 0;

  std::unique_ptr<platform::UsbHandle> Open(const std::string& name, uint32_t* error) override;
  // Each request for a string index other than 0 is recorded before the lookup, so requests that
  // stall are listed too.
  std::vector<std::string> stringRequests;  // "index/language" of every string request
};

// Open gives either a controller handle (root_ set, hub_ empty) or a hub handle (hub_ set, root_
// empty).
class FakeUsbHandle : public platform::UsbHandle {
 public:
  FakeUsbHandle(FakeUsbHubDriver& driver, std::string controllerRoot, std::string hub)
      : driver_(driver), root_(std::move(controllerRoot)), hub_(std::move(hub)) {}
  uint32_t GetDriverKeyName(std::string* name) override {
    *name = "{36fc9e60-c465-11cf-8056-444553540000}\\0001";
    return 0;
  }
  uint32_t GetRootHubName(std::string* name) override {
    if (driver_.rootHubNameError) return driver_.rootHubNameError;
    *name = root_;
    return 0;
  }
  uint32_t GetNodeInformation(uint32_t* numberOfPorts) override {
    *numberOfPorts = driver_.portCounts.count(hub_) ? driver_.portCounts[hub_] : 4;
    return 0;
  }
  uint32_t GetConnectionInformation(uint32_t port, platform::UsbConnectionInfo* info) override {
    *info = {};
    // operator[] adds an empty port map for a hub name not yet present. After that, every port of
    // that hub reads as not connected.
    auto& ports = driver_.hubs[hub_];
    auto it = ports.find(port);
    // An absent port still succeeds, with the zeroed info meaning nothing is connected.
    if (it == ports.end()) return 0;
    info->connected = true;
    info->isHub = !it->second.hub.empty();
    if (it->second.device) info->descriptor = it->second.device->descriptor;
    return 0;
  }
  uint32_t GetConnectionName(uint32_t port, std::string* hubName) override {
    *hubName = driver_.hubs[hub_].at(port).hub;
    return 0;
  }
  uint32_t GetDescriptor(uint32_t port, uint8_t type, uint8_t index, uint16_t languageId, uint16_t length,
                         std::vector<uint8_t>* answer) override {
    // The port must exist (at() throws otherwise) and must hold a device, since the pointer is
    // dereferenced.
    const FakeUsbDevice& device = *driver_.hubs[hub_].at(port).device;
    answer->clear();
    if (type == 2) {
      *answer = device.configuration;
    } else if (type == 3 && index == 0) {
      *answer = {4, 3, static_cast<uint8_t>(device.languageId), static_cast<uint8_t>(device.languageId >> 8)};
    } else if (type == 3) {
      // Recorded in decimal. For example, index 2 asked in language 7 is recorded as "2/7".
      driver_.stringRequests.push_back(std::to_string(index) + "/" + std::to_string(languageId));
      auto it = device.strings.find(index);
      // An unknown index and a language other than the device's one both return 31, leaving the
      // answer empty.
      if (it == device.strings.end() || languageId != device.languageId) return 31;  // the device stalls
      // A string of n characters gets length byte 2+2n and type 3, then two bytes per character,
      // low byte first. For example, "AB" gives {6, 3, 'A', 0, 'B', 0}.
      answer->assign({static_cast<uint8_t>(2 + 2 * it->second.size()), 3});
      for (char c : it->second) answer->insert(answer->end(), {static_cast<uint8_t>(c), 0});
    } else {
      return 31;
    }
    // Longer answers are cut to the requested length. Asking for 2 bytes of "AB" yields {6, 3},
    // whose first byte still gives the full size.
    if (answer->size() > length) answer->resize(length);
    return 0;
  }

 private:
  // Each handle refers to its driver, so it must not outlive it.
  FakeUsbHubDriver& driver_;
  std::string root_, hub_;
};

// The controller prefix is tested first. A name starting with it never reaches the hub branch,
// even if no such controller exists.
inline std::unique_ptr<platform::UsbHandle> FakeUsbHubDriver::Open(const std::string& name, uint32_t* error) {
  const std::string controllerPrefix = "\\\\.\\HCD", hubPrefix = "\\\\.\\";
  if (name.rfind(controllerPrefix, 0) == 0) {
    // atoi reads the digits after the prefix and gives 0 when none follow, so such a name looks up
    // controller 0.
    auto it = controllers.find(std::atoi(name.c_str() + controllerPrefix.size()));
    if (it != controllers.end()) return std::make_unique<FakeUsbHandle>(*this, it->second, "");
  } else if (name.rfind(hubPrefix, 0) == 0 && hubs.count(name.substr(hubPrefix.size()))) {
    return std::make_unique<FakeUsbHandle>(*this, "", name.substr(hubPrefix.size()));
  }
  *error = hr::kErrorFileNotFound;
  return nullptr;
}

// Installs the fakes as the platform's services for the test's lifetime.
class FakeServices {
 public:
  // Only devices and usb are replaced; every other service stays as it was when the object was
  // built.
  FakeServices() : saved_(platform::GetServices()) {
    platform::Services services = saved_;
    services.devices = &tree;
    services.usb = &usb;
    platform::InstallServices(services);
  }
  // The destructor body runs before tree and usb are destroyed, so the earlier services are back
  // in place before these members go away.
  ~FakeServices() { platform::InstallServices(saved_); }

  FakeDeviceTree tree;
  FakeUsbHubDriver usb;

 private:
  platform::Services saved_;
};

}  // namespace zarvex::testing_location
