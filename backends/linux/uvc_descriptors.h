// The extension units of a USB device's video functions, read from the raw descriptors as
// sysfs holds them (the device descriptor, then the configurations). The walk goes interface
// by interface and reads class-specific descriptors only inside VideoControl interfaces, so
// audio interfaces of the same configuration are never taken for video ones.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/guid.h"

namespace zarvex::platform::linux_backend {

struct ExtensionUnit {
  uint8_t unitId = 0;
  Guid guid;
  std::vector<uint8_t> bmControls;
  // Whether bmControls announces control `selector` (bit selector-1).
  bool Announces(uint32_t selector) const;
};

struct VideoControlInterface {
  uint8_t number = 0;  // bInterfaceNumber
  std::vector<ExtensionUnit> units;  // in descriptor order
};

struct UsbDescriptors {
  bool hasDevice = false;  // an 18-byte device descriptor opens the data
  uint16_t idVendor = 0, idProduct = 0, bcdDevice = 0;
  uint8_t deviceClass = 0, iManufacturer = 0, iProduct = 0, iSerialNumber = 0;
  std::vector<VideoControlInterface> videoControl;
  // A descriptor ran past the end of the data (or had a length below 2): the walk stopped
  // there and kept only what came before.
  bool truncated = false;
};

UsbDescriptors ParseUsbDescriptors(const std::vector<uint8_t>& bytes);

// The VideoControl interface with this number, or null.
const VideoControlInterface* FindVideoControl(const UsbDescriptors& d, uint8_t number);

}  // namespace zarvex::platform::linux_backend
