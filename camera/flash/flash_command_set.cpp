#include "camera/flash/flash_command_set.h"

#include "camera/chip/chip_traits.h"
#include "camera/flash/flash_parts.h"

namespace zarvex {
namespace {

using Set = FlashCommandSet;

constexpr Set kStandard{{0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00}};
// Byte-programming parts: AAI programming, EWSR before a status write, no fast read.
constexpr Set kSst{{0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01}};
constexpr Set kSectorEraseD7{{0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00}};
constexpr Set kNoChipErase{{0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xFF, 0x02, 0xFF, 0xFF, 0x01, 0x00}};
constexpr Set kPage32{{0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x02}};

// Classes 0, 3 and 4 keep separate copies with equal contents. Extension flashes (class 10)
// start from the same contents in a copy of their own: their file's instructions rewrite it,
// and a part of the table uploaded afterwards must still get its own erase and program
// instructions, or a later download on another camera would erase nothing or too much.
constexpr size_t kExtensionSlot = flash_class::kBuiltInSets;
constexpr std::array<Set, flash_class::kBuiltInSets + 1> kShipped{kStandard, kSst,         kSectorEraseD7, kStandard,
                                                                  kStandard, kNoChipErase, kPage32,        kStandard};

std::array<Set, flash_class::kBuiltInSets + 1> g_sets = kShipped;

}  // namespace

int FlashCommandClassOf(uint8_t flashType) {
  if (flashType == flash_type::kExtension) return flash_class::kExtension;
  const FlashPart* part = FindFlashPart(flashType);
  return part ? part->commandClass : 0;
}

FlashCommandSet CommandSetToUpload(uint8_t flashType, uint8_t chipCode) {
  FlashCommandSet set = BuiltInFlashCommandSet(FlashCommandClassOf(flashType));
  // A 32-byte-page part takes 32-byte program operations, or its pages wrap and keep only the
  // last 32 bytes of each operation. The chips that write such parts in the split layout
  // program 64-byte units whatever the mode and keep the set of the class.
  const FlashPart* part = FindFlashPart(flashType);
  if (part && part->pageSize == 32 && !TraitsOfChip(chipCode).page32ThroughMx32)
    set[FlashCommandSet::kProgramMode] = kProgramMode32;
  return set;
}

FlashCommandSet& BuiltInFlashCommandSet(int flashClass) {
  if (flashClass == flash_class::kExtension) return g_sets[kExtensionSlot];
  if (flashClass < 0 || flashClass >= flash_class::kBuiltInSets) flashClass = 0;
  return g_sets[static_cast<size_t>(flashClass)];
}

void RestoreBuiltInFlashCommandSets() { g_sets = kShipped; }

}  // namespace zarvex
