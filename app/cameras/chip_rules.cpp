/*
 * Holds the per-chip table and two lookups over it. RulesForChip finds a chip's row by linear
 * search. IsMakersReferenceDevice uses that row's reference kind to judge the product ID and
 * bcdDevice.
 */
#include "app/cameras/chip_rules.h"

#include <array>

namespace zarvex::app {
namespace {

constexpr std::array kRows = {
    StationChipRules{.chipCode = 'd', .recognised = false},
    StationChipRules{.chipCode = 'e', .recognised = false},
    StationChipRules{.chipCode = 'j', .reference = ReferenceDevices::kProduct5305},
    StationChipRules{.chipCode = 'k', .unlockPinMask = 4},
    StationChipRules{.chipCode = 'l', .flashTypeOptional = true, .reference = ReferenceDevices::kNewProduct5305},
    StationChipRules{.chipCode = 'n', .bootRomOnShiftCtrl = true, .unlockPinMask = 8, .secondStreamingRegister = true},
    StationChipRules{.chipCode = 'o', .unlockPinMask = 4},
    StationChipRules{.chipCode = 'q', .bootRomOnShiftCtrl = true, .unlockPinMask = 1, .checksImageOwner = true,
                     .comparesPrefix = true, .eraseEntersBootRom = true},
};

constexpr uint16_t kMakerVid = 0x3C71;

}  // namespace

StationChipRules RulesForChip(char chipCode) {
  for (const StationChipRules& row : kRows) {
    if (row.chipCode == chipCode) return row;
  }
  // A code without a row gets every default, so it counts as recognised and is judged as
  // kProductRange.
  return StationChipRules{.chipCode = chipCode};
}

bool IsMakersReferenceDevice(char chipCode, uint16_t vid, uint16_t pid, uint16_t bcd) {
  if (vid != kMakerVid) return false;
  switch (RulesForChip(chipCode).reference) {
    case ReferenceDevices::kProduct5305: return pid == 0x5305;
    // Strictly above: chip 'l' with PID 0x0B01 and bcdDevice 0xBEEF matches; with 0xBEEE it does
    // not.
    case ReferenceDevices::kNewProduct5305: return (pid == 0x5305 || pid == 0x0B01) && bcd > 0xBEEE;
    case ReferenceDevices::kProductRange: return pid >= 0x0B00 && pid <= 0x0BFF && bcd == 0x0100;
  }
  return false;
}

}  // namespace zarvex::app
