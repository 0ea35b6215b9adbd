// The flash prefix of the chips with code slots: before a download the station compares the
// camera's first 100 bytes with the image's, leaving out what changes from camera to camera
// (versions, slot choice, code addresses, lengths and hashes).
#pragma once
#include <cstdint>

namespace zarvex::app {

inline constexpr int kFlashPrefixBytes = 100;

// False when both start with the prefix signature and differ outside those fields. The slot
// count comes from the camera's copy (0xFF reads as 2); slot fields beyond the 100 bytes are
// not part of the comparison.
bool FlashPrefixesMatch(const uint8_t* cameraPrefix, const uint8_t* imagePrefix);

}  // namespace zarvex::app
