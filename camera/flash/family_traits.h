// What tells the nine family engines apart beyond the chip rows: the names they log, the
// method each one reads the flash identification with, how each restarts its chip, and how
// each unlocks, dumps, tests its write-protect pin, clears the code signature and finds its
// sub-version.
#pragma once
#include <cstdint>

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

// How a family clears the flash's status register before writing.
enum class FlashUnlock {
  kNone,            // the family's firmware keeps the part unprotected: nothing to do
  kRegisterEngine,  // the register-driven SPI engine, result ignored
  kSpiMaster,       // the SPI master's write-enable and status-write sequence
};

// Where the sub-version word of the running firmware is read.
enum class SubVersionSource {
  kHeader,        // the word just before the image header's table
  kNone,          // not kept in flash: 0x80004001
  kMemoryWindow,  // the memory window over the code (reversed bytes), flash as fallback
  kCodeOffset,    // the custom sector of the current code slot
};

// Where the code signature that a range erase destroys first lies.
enum class SignaturePlace {
  kFlashStart,  // the image's first two bytes
  kCodeBank,    // the running code bank (0 or 0x8000) + 0x100
  kCodeHeader,  // 0x100
};

// Which download procedure the family runs.
enum class DownloadProcedure {
  kStandard,   // erase, write all but the first block, read back, then the first block
  kCodeBank,   // the standard steps behind CoreFamD's own preparation and prefix patch
  kCodeSlots,  // CoreFamH: the secure attempt first, then the standard steps on a work copy
  kChecksum,   // the checksum-verified download, not built: 0x80004001
};

// How the standard download gives the host the flash before it erases.
enum class DownloadIsp {
  kSwitchOn,    // XU_ISP_ENABLE <- 1, then 300 ms
  kSettleOnly,  // no switch (the erase range switches it), the 300 ms stay
  kNone,        // no switch and no wait
};

// How the download checks the first block after writing it last.
enum class FirstBlockCheck {
  kSkipByte2,  // read back, compare all but byte 2 (the flash-class byte)
  kAllBytes,   // read back, compare every byte
  kNone,       // no check read: the write's status is the result
};

// How the download restarts the chip at its end when asked to.
enum class DownloadRestart {
  kChipRestart,           // core::ResetChip, not after 0x8007001F
  kRomLatchClearedFirst,  // 0x2C0A <- 0 (also after 0x8007001F), then the chip restart
  kSoftReset,             // the family soft reset, not after 0x8007001F
  kSoftResetUnless995,    // the same, also skipped when the result is 995
};

struct FamilyTraits {
  Family family;
  const char* name;          // "CoreFamF", the prefix of the names it logs
  const char* getFlashType;  // "CoreFamF::Get_FlashType", logged on entry and exit
  FlashIdMethod flashIdMethod;
  const char* resetToRom;    // "CoreFamF::ResetToROMBeforeDL", logged by the unsupported ones
  SoftReset softReset;
  RomReset romReset;
  // After its reset to ROM the camera decides from 0x20DC/0x20DD whether it is re-found.
  bool reEnumerationDecision;
  FlashUnlock unlock;
  int writeProtectPinBit;         // bit of register 0x2045, -1 when the pin is never tested
  bool customerPinTag;            // "DELL" at 0x0708 makes the host drive the pin itself
  SubVersionSource subVersion;
  uint8_t subVersionBack;         // bytes before the header's table (kHeader)
  SignaturePlace signature;
  bool signatureNeedsIsp;         // the signature write needs flash access switched on first
  bool dumpUpdatesCommands;       // the dump uploads the part's instruction set first
  bool dumpLogsAccessFail;        // a failed 64-byte read is logged as "Access flash fail"
  bool dumpThroughCodeMemory;     // the whole-flash dump reads through controls 22/23
  bool downloadLogsErase;         // the range download logs "SE: 0x%X" per sector
  bool eraseCountsFromCode;       // a single-sector erase counts from the running code bank
  bool erasePreparesFlash;        // a single-sector erase first uploads the set and enables ISP
  // The family download procedure.
  DownloadProcedure download;
  DownloadIsp downloadIsp;
  bool downloadSetsClockRegisters;  // 0x2091 <- 0x54 and the 0x2C09 toggle after the ISP switch
  bool downloadEraseSettles;        // 300 ms before the erase range
  bool sectorVariantLogs;           // the shorter log lines of the sector variant
  bool firstBlockWriteChecked;      // a failed first-block write ends with "Write 1st 1K fail."
  FirstBlockCheck firstBlockCheck;
  DownloadRestart downloadRestart;
};

const FamilyTraits& TraitsOf(Family family);

}  // namespace zarvex
