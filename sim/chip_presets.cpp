#include "sim/chip_presets.h"

#include <string_view>

namespace zarvex::sim {
namespace {

// What a family brings: IC identifier, transfer block, chip number and mechanisms. Each
// preset shows one recognition trigger alone, so that the host's rule for it, and only that
// rule, names the chip: 5307 takes 0x0F (odd, 'n' only by the explicit identifier list),
// 5309 an even identifier that without the M = 5 rule would name another chip.
struct Family {
  char letter;
  int chipNumber;  // 5301.., or 0 for the older chips
  uint8_t icId;
  uint32_t block;
  bool control10;
  bool identifiesThroughXu;  // control 23 of length 3
};

constexpr Family kFamilies[] = {
    {'f', 0, 0x61, 4096, false, true},    {'g', 0, 0x91, 4096, false, true},    {'h', 5301, 0x81, 4096, false, true},
    {'i', 5302, 0xA1, 1024, true, false}, {'j', 5303, 0xB1, 1024, true, true},  {'k', 5304, 0xC1, 1024, true, true},
    {'l', 5305, 0xA3, 1024, true, false}, {'m', 5306, 0xD1, 4096, false, true}, {'n', 5307, 0x0F, 4096, false, false},
    {'o', 5308, 0xC5, 4096, false, true}, {'p', 5309, 0x50, 4096, false, true}, {'q', 5310, 0x00, 4096, false, false},
};

ChipPreset FromFamily(const Family& f, const std::string& name) {
  ChipPreset p;
  p.name = name;
  p.family = p.variant = f.letter;
  p.registers[0x20FF] = f.icId;
  p.controls = {{2, 2}, {3, 1}, {4, 2}, {5, 2}, {7, 1}, {8, 1}, {9, 1}, {13, 4}, {14, 4}, {15, f.block}, {16, 1}, {22, 64}};
  if (f.control10) p.controls[10] = 1024;
  if (f.identifiesThroughXu) p.controls[23] = 3;
  p.chipSelectLevel = (f.letter == 'f' || f.letter == 'g') ? 2 : 0;
  p.programUnitsFromStart = f.letter == 'f' || f.letter == 'g' || f.letter == 'h';
  // Every chip but 5306, 5307 and 5310 writes its flash only in ISP mode. 5305 needs it in
  // its boot ROM and boot loader, which is where the bench's 5305 runs until it boots firmware.
  p.flashWritesNeedIsp = std::string_view("fghkjopil").find(f.letter) != std::string_view::npos;
  switch (f.letter) {
    case 'i': p.registers[0x20D0] = 0x00; break;
    case 'j':
      p.countByteInPageProgram = true;
      p.download = DownloadKind::Sectors;
      p.controls[11] = 1;
      p.controls[12] = 1;
      break;
    case 'l':
      p.registers[0x20D0] = 0x10;
      p.codeMemoryReads = true;
      p.download = DownloadKind::CommandList;
      p.controls[22] = 4;
      p.controls[23] = 4096;
      p.controls[11] = 1;
      p.controls[24] = 27;
      break;
    case 'n':
    case 'q':
      p.memoryWindow = true;
      p.controls[26] = 4;
      p.controls[27] = 4;
      break;
    case 'o': p.registers[0x2051] = 2; break;
    case 'p': p.registers[0x2051] = 5; break;
    default: break;
  }
  if (f.letter == 'q') {
    p.registers[0x209E] = 0x3E;
    p.registers[0x20A1] = 0x00;
    p.registers[0x209F] = 0x01;
  }
  // The pin of the flash's write protection: bit 3 on 5307, bit 0 on 5310, bit 2 elsewhere.
  p.writeProtectPinBit = f.letter == 'n' ? 3 : f.letter == 'q' ? 0 : 2;
  p.pid = static_cast<uint16_t>(f.chipNumber ? 0x5000 + (f.chipNumber - 5300) * 0x100 + 0x10 : 0x5010 + f.icId);
  // Boot ROMs: 0x0B00 plus the chip number's last digit; 5305 and 5310 have their own.
  p.romPid = f.letter == 'l' ? 0x0B01 : f.letter == 'q' ? 0x0B19
                                      : static_cast<uint16_t>(0x0B00 + (f.chipNumber ? f.chipNumber - 5300 : 0));
  p.product = f.chipNumber ? "Camera " + std::to_string(f.chipNumber) : "Camera";
  return p;
}

const Family& FamilyOf(char letter) {
  for (const Family& f : kFamilies)
    if (f.letter == letter) return f;
  return kFamilies[0];
}

struct Variant {
  const char* name;
  char family;
  char variant;
  std::map<uint16_t, uint8_t> registers;  // on top of the family's
  std::map<uint32_t, uint32_t> controls;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {"older-6x", 'f', 'f', {}, {}},
      {"older-9x", 'g', 'g', {}, {}},
      {"5301", 'h', 'h', {}, {}},
      {"5302", 'i', 'i', {}, {}},
      {"5303", 'j', 'j', {}, {}},
      {"5304", 'k', 'k', {}, {}},
      {"5304-e", 'k', 'k', {{0x20FF, 0xE1}}, {}},
      {"5304-m3", 'k', 'k', {{0x2051, 3}}, {}},
      {"5305", 'l', 'l', {}, {}},
      {"5306", 'm', 'm', {}, {}},
      {"5307", 'n', 'n', {}, {}},
      {"5307-10", 'n', 'n', {{0x20FF, 0x10}}, {}},
      {"5308", 'o', 'r', {}, {}},
      {"5308-car", 'o', 'q', {{0x2051, 0}, {0x041B, 13}, {0x04D2, 8}}, {}},
      {"5308-car-1f", 'o', 'q', {{0x2051, 0}, {0x20FF, 0x1F}}, {}},
      {"5308-car-ctl17", 'o', 'q', {{0x2051, 0}, {0x20FF, 0x31}}, {{17, 4}}},
      {"5308-car-m4", 'o', 'q', {{0x2051, 4}}, {}},
      {"5309", 'p', 's', {}, {}},
      {"5309-odd", 'p', 's', {{0x2051, 0}, {0x20FF, 0x33}}, {}},
      {"5310", 'q', 't', {}, {}},
      {"5310-u", 'q', 'u', {{0x20A1, 0x80}}, {}},
      {"5310-m6", 'q', 't', {{0x209E, 0x00}, {0x2051, 6}, {0x20FF, 0x41}}, {}},
      {"5310-rom", 'q', 't', {{0x209F, 0x00}, {0x20A1, 0x80}}, {}},
  };
  return v;
}

}  // namespace

std::optional<ChipPreset> FindChipPreset(const std::string& name) {
  for (const Variant& v : Variants()) {
    if (name != v.name) continue;
    ChipPreset p = FromFamily(FamilyOf(v.family), v.name);
    p.variant = v.variant;
    for (const auto& [reg, value] : v.registers) p.registers[reg] = value;
    for (const auto& [sel, len] : v.controls) p.controls[sel] = len;
    if (name == "5310-rom") {
      p.pid = 0x0B19;
      p.bcdDevice = 0x0100;
    }
    return p;
  }
  return std::nullopt;
}

std::vector<std::string> ChipPresetNames() {
  std::vector<std::string> names;
  for (const Variant& v : Variants()) names.emplace_back(v.name);
  return names;
}

}  // namespace zarvex::sim
