// The USB identity a camera reports: what the firmware it runs carries in its flash (vendor,
// product, release number and the descriptor strings, found where each family's firmware
// keeps them), or the fixed identity of its boot ROM, boot loader or Ext code.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/boot_model.h"
#include "sim/chip_presets.h"

namespace zarvex::sim {

struct UsbIdentity {
  uint16_t vid = 0, pid = 0, bcd = 0;
  std::string manufacturer, product, serial;
};

// The identity of firmware running from flash; none when its bytes carry no vendor id
// (0 or 0xFFFF there).
std::optional<UsbIdentity> FirmwareIdentity(char family, const BootResult& boot, const std::vector<uint8_t>& flash);

// The identity of code that is not firmware: the boot ROM (and the 5310's Ext code, which
// reports the ROM's), or the 5305 boot loader with the release number of its own descriptor.
// ROMs report no strings.
UsbIdentity RomIdentity(const ChipPreset& chip, RunState state, const std::vector<uint8_t>& flash);

}  // namespace zarvex::sim
