// Where a camera is plugged in: its USB identity, the hub it hangs on, the port on that hub and
// the interface number of its video function.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zarvex {

inline constexpr size_t kLocationTextSize = 260;

// Texts are NUL-terminated single-byte strings.
struct DeviceLocation {
  uint16_t VID = 0;
  uint16_t PID = 0;
  uint16_t REV = 0;
  uint8_t port = 0;  // hub port of the device
  uint8_t MI = 0;    // USB interface number of the video function
  char location[kLocationTextSize] = {};      // the system's location information
  char hubId[kLocationTextSize] = {};         // instance id of the hub the camera is plugged into
  char deviceId[kLocationTextSize] = {};      // the device's instance id, lower-cased
  char friendlyName[kLocationTextSize] = {};  // only the camera's own lookup fills it
  char devicePath[kLocationTextSize] = {};    // the path the record was made for
};

}  // namespace zarvex
