// The device set: the cameras a line accepts and the image each one gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zarvex::app {

struct DeviceSetEntry {
  uint32_t vendorId = 0;
  uint32_t productId = 0;
  uint16_t bcdDevice = 0;     // every '#' of the text read as F
  uint16_t bcdWildcards = 0;  // bit 4k set when hex digit k was '#'
  std::string image;          // as written in the settings file
};

inline constexpr int kDeviceSetCapacity = 200;

// Reads entries 1..count of the DEVICE section (VID_n, PID_n, BCD_n, BIN_n); at most 200.
std::vector<DeviceSetEntry> ReadDeviceSet(const std::string& settingsPath, int count);

// Whether a camera with these identity values is the entry's kind. A wildcard digit matches
// any digit; an entry without wildcards and bcdDevice 0 matches every bcdDevice.
bool Matches(const DeviceSetEntry& entry, uint16_t vendorId, uint16_t productId, uint16_t bcdDevice);

// The first entry that matches, or nullptr.
const DeviceSetEntry* FindInDeviceSet(const std::vector<DeviceSetEntry>& set, uint16_t vendorId,
                                      uint16_t productId, uint16_t bcdDevice);

}  // namespace zarvex::app
