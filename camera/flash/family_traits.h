// What tells the nine family engines apart beyond the chip rows: the names they log, the
// method each one reads the flash identification with, and how each restarts its chip.
#pragma once
#include "camera/chip/chip_traits.h"
#include "camera/flash/flash_identification.h"

namespace zarvex {

// The family's soft reset (the restart after a download, and camera::Reset).
enum class SoftReset {
  kChipRestart,             // core::ResetChip
  kChipRestartAfterIcRead,  // read 0x20FF (its failure ends the reset), then core::ResetChip
  kModeRestart,             // 0x20D8 <- 0xA5
  kByIcIdentifier,          // 0x0E/0x0F: the delayed restart; other odd ids: nothing; even: 0xA5
  kIspDisable,              // XU_ISP_ENABLE <- 0
};

// The family's reset into its boot ROM before a download.
enum class RomReset {
  kNotSupported,           // logs its entry, answers 0x80004001
  kIspEraseRestart,        // XU_ISP_ENABLE <- 1, erase sector 0, core::ResetChip
  kEraseThenSoftReset,     // erase sector 0, then the family's soft reset
  kBankSwitch,             // the bank rule of 0x20D9 bit 7, or 0x5A with Shift+Ctrl held
  kByFirstSectorType,      // 0x78 or 0x5A to 0x20D8 by the FW type of the first sector
};

struct FamilyTraits {
  Family family;
  const char* getFlashType;  // "CoreFamF::Get_FlashType", logged on entry and exit
  FlashIdMethod flashIdMethod;
  const char* resetToRom;    // "CoreFamF::ResetToROMBeforeDL", logged by the unsupported ones
  SoftReset softReset;
  RomReset romReset;
  // After its reset to ROM the camera decides from 0x20DC/0x20DD whether it is re-found.
  bool reEnumerationDecision;
};

const FamilyTraits& TraitsOf(Family family);

}  // namespace zarvex
