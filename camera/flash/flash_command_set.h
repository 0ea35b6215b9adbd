// SPI instruction sets of the flash parts and the command-set class of each flash type.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "camera/chip/core.h"
#include "zarvex/status.h"

namespace zarvex {

// 13 entries, one SPI instruction byte each; 0xFF marks an instruction the part lacks. The
// last entry is the chip's program mode, not an instruction.
struct FlashCommandSet {
  enum Entry : size_t {
    kRead,
    kFastRead,
    kReadStatus,
    kWriteEnable,
    kWriteDisable,
    kSectorErase,
    kBlockErase,
    kChipErase,
    kPageProgram,
    kAaiProgram,
    kEnableWriteStatus,
    kWriteStatus,
    kProgramMode,
    kEntryCount
  };
  std::array<uint8_t, kEntryCount> entries{};

  uint8_t& operator[](size_t i) { return entries[i]; }
  uint8_t operator[](size_t i) const { return entries[i]; }
  bool operator==(const FlashCommandSet&) const = default;
};

namespace flash_class {
inline constexpr int kExtension = 10;  // a part described by an extension file; a copy of set 0
inline constexpr int kBuiltInSets = 7;  // classes 0..6 have their own set
}  // namespace flash_class

// The command-set class of a flash type: 0..6 or 10. It also picks the flash-class code that
// images carry, which stays as the table gives it.
int FlashCommandClassOf(uint8_t flashType);

inline constexpr uint8_t kProgramMode32 = 0x02;  // 32-byte program operations aligned to 32

// The instruction set uploaded for a flash type on a chip: the built-in set of its class, with
// the 32-byte program mode for a 32-byte-page part on chips that do not write such parts in the
// split layout.
FlashCommandSet CommandSetToUpload(uint8_t flashType, uint8_t chipCode);

// Uploads a set and answers the status of the bulk data control's length query that follows.
// The flash engines' upload narrates its steps in the log; the core's plain upload does not.
enum class UploadNarration { kQuiet, kLogged };
Status SendFlashCommandSet(core& context, const FlashCommandSet& set, UploadNarration narration);

// The process-wide, writable built-in set of a class. Class 10 has its own copy of the class-0
// contents, which extension flashes rewrite; classes without a set of their own give set 0.
FlashCommandSet& BuiltInFlashCommandSet(int flashClass);
// Puts every built-in set back to its shipped contents (a new process starts this way).
void RestoreBuiltInFlashCommandSets();

}  // namespace zarvex
