// What a chip runs after it restarts: its boot ROM, or the code it finds in its flash (the
// firmware, the 5310's Ext code with its code slots, the 5305's boot loader), decided per
// family from the flash contents alone.
#pragma once
#include <cstdint>
#include <vector>

namespace zarvex::sim {

enum class RunState {
  Rom,         // the boot ROM: nothing bootable in flash (or forced by a mode write)
  Firmware,    // code from flash
  ExtCode,     // 5310: the Ext code behind the prefix, with no valid code slot
  BootLoader,  // 5305: the boot loader without a valid application
  Update,      // the flash is free while the running code keeps control from RAM
};
const char* RunStateName(RunState state);

struct BootResult {
  RunState state = RunState::Rom;
  uint32_t codeAddress = 0;  // where the running code starts
  bool upperBank = false;    // 5307: the code came from 0x8000 (0x20D9 bit 7)
  bool viaPrefix = false;    // 5307: the code was chosen through the prefix at 0x7000 (0x20DA bit 0)
};

// `family` is the chip family letter of the preset ('f' .. 'q'); `romLatch` is 5309's
// register 0x2C0A, which makes the next restart boot the ROM whatever the flash holds.
BootResult BootFromFlash(char family, const std::vector<uint8_t>& flash, bool romLatch);

// The command class firmware starts its flash controller with: the class whose code the host
// wrote into the image's flash-class byte ('f', 'g' at 0xC006, 'h' at 0x501F, 'i' at 0x6010,
// 'j', 'k', 'm' at byte 2); 0 for other chips and for a byte that names no class.
uint8_t FirmwareCommandClass(char family, const std::vector<uint8_t>& flash);

// Flash readers shared by the boot rule and the identity locators; positions past the part
// read as erased flash.
uint8_t FlashAt(const std::vector<uint8_t>& flash, uint64_t pos);
uint16_t FlashBe16(const std::vector<uint8_t>& flash, uint64_t pos);
uint32_t FlashBe32(const std::vector<uint8_t>& flash, uint64_t pos);
uint16_t FlashLe16(const std::vector<uint8_t>& flash, uint64_t pos);
bool FlashMatches(const std::vector<uint8_t>& flash, uint64_t pos, const char* text);

}  // namespace zarvex::sim
