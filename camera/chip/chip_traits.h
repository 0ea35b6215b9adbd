// What differs between the chips as a value: one row per chip code. Procedures read the row of
// the camera's chip instead of comparing chip letters; only a procedure that truly differs
// gets its own code, chosen by the family the row names.
#pragma once
#include <cstdint>

namespace zarvex {

// The nine chip-family engines; the row of a chip names the one that serves it.
enum class Family { A, B, C, D, E, F, G, H, AF };

// How a 64-byte flash block is written.
enum class BlockWrite {
  kRegisterSpi,            // the register-driven SPI master, 32 bytes a page
  kExtensionUnit,          // control 22, 64 bytes
  kExtensionUnitCounted,   // control 22 with a count byte in front of at most 63 bytes
};

// Where the chip's firmware reads the flash-class byte of its own image, and which code column
// of the class table it takes.
struct FlashModePatch {
  enum class Codes { kNone, kOldest, kFirstGeneration, kHeader };
  Codes codes = Codes::kNone;
  uint32_t offset = 0;
};

// The image header as stored in flash: the string-table field and the base of the header words
// (in 16-bit words), or a fixed word for chips whose image has no such header.
struct HeaderLayout {
  enum class Kind { kPointerOnly, kTable, kFixed };
  Kind kind = Kind::kPointerOnly;
  uint16_t stringTableField = 0;  // byte offset from the header pointer
  uint16_t firstWord = 0;         // word index of header word 0
  uint32_t fixedWord = 0;
  bool fixedMeansNothingToDo = false;  // the fixed word is answered with 1, not 0
};

// How the shared reset to ROM of the flash engines brings the chip into its ROM.
enum class BaseRomReset {
  kNone,                        // nothing to do
  kClearSignatureThenRestart,   // write 0xFF 0xFF at flash 0, then the chip restart
  kBankSwitch,                  // the bank rule of 0x20D9 bit 7 (0x20DA <- 0x78, else 0x20D8 <- 0x5A)
  kRomLatchThenRestart,         // 0x2C0A <- 1, then the chip restart
};

// What the camera's download does before it hands the image to the family procedure.
enum class DownloadPreparation {
  kNone,               // straight to the family procedure
  kCodeSlotPolicy,     // the Ext boot code and code-slot rules, then a switch into Ext or ROM code
  kBankModes,          // the boot-mode choice, the PRO downgrade rule and the re-find decision
  kRomAndRefind,       // into the boot ROM (a restart, then found again on its port)
  kResetToRom,         // the camera's reset to ROM
  kBootLoaderCheck,    // images that carry a boot loader are not taken yet
};

struct ChipTraits {
  uint8_t code;
  const char* modelName;  // "5304", or a name for the older and the generic chips
  Family family;
  BlockWrite blockWrite;
  FlashModePatch flashModePatch;
  HeaderLayout header;
  bool page32ThroughMx32;  // 32-byte-page parts are written in the split MX32 layout
  bool lowPowerCheck;      // boots with a low-power mode that opening switches off
  uint8_t spiChipSelectLevel;  // the chip-select register value that asserts the flash
  BaseRomReset baseRomReset = BaseRomReset::kNone;
  // The reset to ROM of a chip whose variant register (0x2051) reads 2 or more only
  // re-enumerates: nothing is written to the chip.
  bool variantRomResetIsReEnumeration = false;
  DownloadPreparation downloadPreparation = DownloadPreparation::kNone;
  // A failed download is tried again (found again on its port first when it restarts).
  bool retriesFailedDownload = false;
};

// The row of a chip code; codes without a row ('d' and anything unknown) get the row of 'd',
// served like the generic chips.
const ChipTraits& TraitsOfChip(uint8_t chipCode);

// The dispatch rule: which family serves a chip code.
inline Family FamilyForChip(uint8_t chipCode) { return TraitsOfChip(chipCode).family; }

// The 5310 variant whose ROM and update switches (0x20D8 <- 0x5A / 0x78) must be armed with
// 0x6001 <- 1 just before.
bool ArmsModeSwitches(uint8_t chipSubCode);

// Codes an open may ask for: 'e' (any chip) .. 'p'.
bool IsRequestableChipCode(uint8_t chipCode);

}  // namespace zarvex
