/*
 * Writes the write-protect state that a camera's firmware leaves at boot into a register file, and
 * computes the WP# level from the pin registers. The register file is a flat vector indexed by
 * register address, so it must reach past every address used here.
 */
#include "sim/write_protect.h"

#include <algorithm>

namespace zarvex::sim {
namespace {

void WriteTag(std::vector<uint8_t>& registers, uint16_t first, const char* tag) {
  // Copies exactly four characters and adds no terminator.
  std::copy(tag, tag + 4, registers.begin() + first);
}

}  // namespace

void WriteFirmwareTags(const CameraConfig& config, std::vector<uint8_t>& registers) {
  if (config.firmwareWriteProtectTag) WriteTag(registers, kOptionTagRegister, "FWPO");
  if (config.firmwareCustomerTag) WriteTag(registers, kCustomerTagRegister, "DELL");
}

bool WriteProtectPinHigh(const CameraConfig& config, const std::vector<uint8_t>& registers) {
  // A strapped pin reads low, whatever the registers or the resting level say.
  if (config.writeProtectStrapped) return false;
  const int bit = config.chip.writeProtectPinBit;
  // The pin is driven high only when the chip has a pin bit and that bit is set in both output
  // enable and level; bit 3, for example, needs 0x08 in each.
  const bool driven = bit >= 0 && (registers[kPinOutputEnable] & registers[kPinOutputLevel] & (1u << bit));
  return driven || config.writeProtectHigh;
}

uint8_t PinLevels(const CameraConfig& config, uint8_t stored, bool pinHigh) {
  const int bit = config.chip.writeProtectPinBit;
  if (bit < 0) return stored;
  // For example, stored 0xFF with bit 2 and the pin low gives 0xFB; with no pin bit, the stored
  // byte is returned unchanged.
  return static_cast<uint8_t>((stored & ~(1u << bit)) | (pinHigh ? 1u << bit : 0));
}

}  // namespace zarvex::sim
