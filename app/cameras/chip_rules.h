// What the station does differently by chip, as one table with named fields: the station
// never compares a chip code with a letter.
#pragma once

namespace zarvex::app {

struct StationChipRules {
  char chipCode = 0;
  bool recognised = true;         // false: the library fell back to a generic chip; the log warns
  bool bootRomOnShiftCtrl = false;  // Shift+Ctrl at selection restarts it into its boot ROM
};

// The row of that chip code; a code without a row gets the defaults.
StationChipRules RulesForChip(char chipCode);

}  // namespace zarvex::app
