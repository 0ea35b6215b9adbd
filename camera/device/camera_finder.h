// The process-wide list of the cameras found by the last count: the opens by index walk it,
// and destroying any camera empties it.
#pragma once
#include <cstdint>
#include <vector>

#include "camera/chip/chip_codes.h"
#include "camera/device/device_location.h"

namespace zarvex {

struct CameraEntry {
  static constexpr uint8_t kListedMark = 200;
  char devicePath[520] = {};
  DeviceLocation location;
  uint8_t mark = 0;
  uint8_t chipCode = chip_code::kNotRecognised;
};

std::vector<CameraEntry>& CameraFinderList();
void ClearCameraFinderList();  // also releases its storage

}  // namespace zarvex
