// The chip's mode registers: the writes that restart it, switch it to its boot ROM or free its
// flash while its code keeps running, and whether the camera leaves the USB bus for them.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/chip_presets.h"

namespace zarvex::sim {

struct ModeChange {
  enum class Kind {
    None,
    Restart,      // reboot and run what the flash holds
    ChipReset,    // the 0x2030..0x2034 restart: as Restart; the bus depends on where it lands
    EnterRom,     // run the boot ROM from RAM; the flash is free
    EnterUpdate,  // the running code keeps control from RAM; the flash is free
  };
  Kind kind = Kind::None;
  bool leavesBus = false;      // for Restart, EnterRom and EnterUpdate
  bool keepRegister = false;   // the register keeps its value (it reads back as a status)
};

class ModeRegisters {
 public:
  explicit ModeRegisters(const ChipPreset& chip) : chip_(chip) {}
  // Volatile state after a restart: no arming, no restart values loaded.
  void PowerUp() {
    armed_ = false;
    loaded_ = 0;
  }
  // A register write (`registers` holds the values before it).
  ModeChange OnWrite(uint16_t address, uint8_t value, const std::vector<uint8_t>& registers);
  // A set of XU_ISP_ENABLE.
  ModeChange OnIspEnable(uint8_t value) const;

 private:
  const ChipPreset& chip_;
  bool armed_ = false;   // 't': 0x6001 <- 1 arms the next 0x20D8 <- 0x5A / 0x78
  uint8_t loaded_ = 0;   // bits 0..3: 0x2030..0x2033 written since 0x2034 was last armed
};

}  // namespace zarvex::sim
