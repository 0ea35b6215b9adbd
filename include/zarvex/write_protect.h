// What holds a camera's flash write-protected, as far as the camera shows it: the firmware's
// tags, the write-protect pin and the flash's status register.
#pragma once
#include <cstdint>

namespace zarvex {

struct WriteProtectState {
  bool optionTag = false;     // the firmware declares a write-protect pin ("FWPO")
  bool customerTag = false;   // the firmware leaves the pin to the host ("DELL")
  int pinBit = -1;            // the pin's bit in the chip's pin-level register, -1 when never tested
  bool pinHigh = false;       // the pin's level; low holds the flash protected
  bool statusReadable = false;
  uint8_t status = 0;         // the flash's status register, when readable

  static constexpr uint8_t kBlockProtect = 0x1C;   // BP0..BP2
  static constexpr uint8_t kStatusWriteDisable = 0x80;  // SRWD
  uint8_t BlockProtect() const { return static_cast<uint8_t>((status & kBlockProtect) >> 2); }
  bool StatusWriteDisable() const { return (status & kStatusWriteDisable) != 0; }
};

}  // namespace zarvex
