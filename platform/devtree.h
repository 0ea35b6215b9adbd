// The device database: present devices of a setup class, their instance ids, registry
// properties and parents, shaped like the setup and configuration-manager services.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/os/hresult.h"

namespace zarvex::platform {

using DevInst = uint32_t;

enum class DeviceProperty { BusAddress, LocationInformation, HardwareId, FriendlyName };

inline const Guid kImagingDeviceClass = Guid::FromString("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
inline const Guid kCameraClass = Guid::FromString("{CA3E7AB9-B4C3-4AE6-8251-579EF933890F}");

class DeviceTree {
 public:
  virtual ~DeviceTree() = default;
  // Present devices of a setup class. Returns a Win32 error code (0 success).
  virtual uint32_t GetClassDevices(const Guid& setupClass, std::vector<DevInst>* devices) = 0;
  virtual uint32_t GetDeviceId(DevInst device, std::string* instanceId) = 0;
  // Registry property bytes. Like the system call: when capacity is too small the answer is
  // kErrorInsufficientBuffer with *required set; a missing property answers another error.
  // Texts are NUL-terminated single-byte strings (hardware ids a double-NUL list); the bus
  // address is a 4-byte little-endian number.
  virtual uint32_t GetRegistryProperty(DevInst device, DeviceProperty property, uint8_t* buffer,
                                       uint32_t capacity, uint32_t* required) = 0;
  // Parent in the device tree; kErrorFileNotFound at the root.
  virtual uint32_t GetParent(DevInst device, DevInst* parent) = 0;
};

}  // namespace zarvex::platform
