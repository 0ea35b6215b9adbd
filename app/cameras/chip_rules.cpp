#include "app/cameras/chip_rules.h"

#include <array>

namespace zarvex::app {
namespace {

constexpr std::array kRows = {
    StationChipRules{.chipCode = 'd', .recognised = false},
    StationChipRules{.chipCode = 'e', .recognised = false},
    StationChipRules{.chipCode = 'n', .bootRomOnShiftCtrl = true},
    StationChipRules{.chipCode = 'q', .bootRomOnShiftCtrl = true},
};

}  // namespace

StationChipRules RulesForChip(char chipCode) {
  for (const StationChipRules& row : kRows) {
    if (row.chipCode == chipCode) return row;
  }
  return StationChipRules{.chipCode = chipCode};
}

}  // namespace zarvex::app
