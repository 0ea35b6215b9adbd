// Chip presets by model name: the registers the host reads to recognise the chip, which
// extension-unit controls exist with which lengths, the SPI chip-select level, the pin that
// carries the flash's write protection, and the mechanisms that differ between families.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zarvex::sim {

// The chip's own download engine, if it has one (see download_engine.h).
enum class DownloadKind { None, Sectors, CommandList };

struct ChipPreset {
  std::string name;
  char family = 'e';     // the chip family letter the host is expected to pick ('f' .. 'q')
  char variant = 'e';    // and its variant letter
  std::map<uint16_t, uint8_t> registers;     // recognition, variant and mode registers
  std::map<uint32_t, uint32_t> controls;     // selector -> length
  uint8_t chipSelectLevel = 0;
  int writeProtectPinBit = -1;               // bit of 0x2045 wired to the flash's WP#, -1 none
  bool countByteInPageProgram = false;       // control 22 byte 0 is the data count
  bool programUnitsFromStart = false;        // 64-byte program operations from the start address
  bool codeMemoryReads = false;              // control 22 takes a 4-byte address for control 23
  bool flashWritesNeedIsp = false;           // erase and program do nothing until 9 <- 1
  bool memoryWindow = false;                 // controls 26/27
  DownloadKind download = DownloadKind::None;
  uint16_t vid = 0x3C71, pid = 0, bcdDevice = 0x0100;  // default USB identity
  uint16_t romPid = 0x0B00;                  // the boot ROM's product id (vendor 0x3C71, release 0x0100)
  std::string product;                       // default product string
};

std::optional<ChipPreset> FindChipPreset(const std::string& name);
std::vector<std::string> ChipPresetNames();

}  // namespace zarvex::sim
