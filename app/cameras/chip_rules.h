// What the station does differently by chip, as one table with named fields: the station
// never compares a chip code with a letter.
#pragma once
#include <cstdint>

namespace zarvex::app {

// Which cameras of a chip count as the maker's own reference devices (vendor ID 0x3C71), whose
// product IDs may differ from any image's.
enum class ReferenceDevices {
  kProductRange,      // product ID 0x0B00..0x0BFF with bcdDevice 0x0100
  kProduct5305,       // product ID 0x5305
  kNewProduct5305,    // product ID 0x5305 or 0x0B01, bcdDevice above 0xBEEE
};

struct StationChipRules {
  char chipCode = 0;
  bool recognised = true;           // false: the library fell back to a generic chip; the log warns
  bool bootRomOnShiftCtrl = false;  // Shift+Ctrl at selection restarts it into its boot ROM
  uint8_t unlockPinMask = 0;        // written to 0x2041 and 0x2043 to drive the write-protect pin high; 0 none
  bool secondStreamingRegister = false;  // 0x250C tells streaming too
  bool checksImageOwner = false;    // a download checks the image's vendor and product ID first
  bool comparesPrefix = false;      // a download refuses an image whose flash prefix differs from the camera's
  bool eraseEntersBootRom = false;  // an erase first restarts the chip into its boot ROM through 0x20D8
  bool flashTypeOptional = false;   // flash type 0 or 0x4B means none: the download skips its flash checks
  ReferenceDevices reference = ReferenceDevices::kProductRange;
};

// The row of that chip code; a code without a row gets the defaults.
StationChipRules RulesForChip(char chipCode);

// The maker's reference devices take any image of their chip.
bool IsMakersReferenceDevice(char chipCode, uint16_t vid, uint16_t pid, uint16_t bcd);

}  // namespace zarvex::app
