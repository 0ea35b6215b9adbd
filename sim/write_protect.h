// What a camera's firmware sets up for the flash's write protection when it starts: the option
// tag "FWPO" at 0x0700..0x0703 (the firmware uses a write-protect pin) and the customer tag
// "DELL" at 0x0708..0x070B (the host drives the pin itself), per the camera's bench settings;
// and the pin level the flash sees: its resting level, driven high through output enable
// (0x2041) and level (0x2043), or strapped low whatever is driven.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/camera_config.h"

namespace zarvex::sim {

inline constexpr uint16_t kOptionTagRegister = 0x0700;
inline constexpr uint16_t kCustomerTagRegister = 0x0708;
inline constexpr uint16_t kPinOutputEnable = 0x2041;
inline constexpr uint16_t kPinOutputLevel = 0x2043;
inline constexpr uint16_t kPinLevels = 0x2045;

// Writes the tags the firmware sets at boot into a register file (a ROM sets none).
void WriteFirmwareTags(const CameraConfig& config, std::vector<uint8_t>& registers);

// The level of the flash's WP# pin (true: high, not protecting) for the pin registers.
bool WriteProtectPinHigh(const CameraConfig& config, const std::vector<uint8_t>& registers);

// 0x2045 as the host reads it: the stored bits with the chip's pin bit replaced by the level.
uint8_t PinLevels(const CameraConfig& config, uint8_t stored, bool pinHigh);

}  // namespace zarvex::sim
