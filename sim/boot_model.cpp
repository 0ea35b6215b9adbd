/*
 * Decides from the flash contents alone what a chip runs after a restart, and reads the
 * command-class byte that firmware starts its flash controller with. BootFromFlash dispatches on
 * the family letter. Families 'n', 'q' and 'l' get their own rules: a bank prefix, hashed code
 * slots, or a boot-loader descriptor. Families 'f', 'g' and 'h' only need non-blank first bytes,
 * and every other letter needs the header signature. All reads go through FlashAt, so positions
 * past the end of the image read as 0xFF, like erased flash.
 */
#include "sim/boot_model.h"

#include <openssl/sha.h>

#include <array>
#include <cstring>

namespace zarvex::sim {

const char* RunStateName(RunState state) {
  switch (state) {
    case RunState::Rom: return "rom";
    case RunState::Firmware: return "firmware";
    case RunState::ExtCode: return "ext";
    case RunState::BootLoader: return "boot-loader";
    default: return "update";
  }
}

// A position past the end reads 0xFF. A short image therefore behaves like one followed by erased
// flash, and the wider readers below inherit this byte by byte.
uint8_t FlashAt(const std::vector<uint8_t>& flash, uint64_t pos) { return pos < flash.size() ? flash[pos] : 0xFF; }
uint16_t FlashBe16(const std::vector<uint8_t>& flash, uint64_t pos) {
  return static_cast<uint16_t>(FlashAt(flash, pos) << 8 | FlashAt(flash, pos + 1));
}
// Built from two big-endian halves, so bytes 12 34 56 78 give 0x12345678.
uint32_t FlashBe32(const std::vector<uint8_t>& flash, uint64_t pos) {
  return static_cast<uint32_t>(FlashBe16(flash, pos)) << 16 | FlashBe16(flash, pos + 2);
}
uint16_t FlashLe16(const std::vector<uint8_t>& flash, uint64_t pos) {
  return static_cast<uint16_t>(FlashAt(flash, pos) | FlashAt(flash, pos + 1) << 8);
}
// Compares only the text's characters, not its terminator, so an empty text always matches.
bool FlashMatches(const std::vector<uint8_t>& flash, uint64_t pos, const char* text) {
  for (size_t i = 0; text[i]; ++i)
    if (FlashAt(flash, pos + i) != static_cast<uint8_t>(text[i])) return false;
  return true;
}

namespace {

// Neither zeroed (a cleared signature) nor erased.
bool FirstBytesHoldCode(const std::vector<uint8_t>& flash) {
  const uint16_t w = FlashBe16(flash, 0);
  return w != 0x0000 && w != 0xFFFF;
}

bool HeaderSignature(const std::vector<uint8_t>& flash) {
  // The kind is the high nibble of byte 1; for example, 0x2A gives kind 2.
  const uint8_t kind = FlashAt(flash, 1) >> 4;
  return FlashAt(flash, 0) == 0x89 && (kind == 1 || kind == 2);
}

// 5307: a bank chosen through the prefix at 0x7000, else code at 0, else the ROM.
BootResult Boot5307(const std::vector<uint8_t>& flash) {
  BootResult r;
  if (FlashMatches(flash, 0x7000, "CY")) {
    uint8_t slot = FlashAt(flash, 0x7041);
    // A blank slot byte (0 or 0xFF) falls back to slot 1. Slot 2 reads the entry at 0x70A4, and
    // any other value reads the one at 0x7064.
    if (slot == 0 || slot == 0xFF) slot = 1;
    const uint32_t entry = slot == 2 ? 0x70A4 : 0x7064;
    uint32_t bank = FlashBe16(flash, entry + 2);
    // A blank bank word falls back to 0x8000. For example, slot byte 2 with word 0x4000 at 0x70A6
    // boots 0x4000 only if "DZ" sits at 0x4100.
    if (bank == 0 || bank == 0xFFFF) bank = 0x8000;
    if (FlashMatches(flash, bank + 0x100, "DZ")) {
      r.state = RunState::Firmware;
      r.codeAddress = bank;
      r.viaPrefix = true;
      // upperBank is set only when the bank is exactly 0x8000, including the blank-word fallback.
      r.upperBank = bank == 0x8000;
      return r;
    }
  }
  // Reached with no prefix, or with a prefix whose bank lacks "DZ"; codeAddress stays 0 here.
  if (FlashMatches(flash, 0x100, "CY") || FlashMatches(flash, 0x100, "DZ")) r.state = RunState::Firmware;
  return r;
}

// 5310: a code slot is valid when its index is in range, its code carries the code signature
// and its stored hash (never all 0xFF) is the SHA-256 of its code.
constexpr uint32_t kSlotsStart = 12, kSlotSize = 44, kSlotAddress = 4, kSlotHash = 12;

bool ValidSlot(const std::vector<uint8_t>& flash, uint8_t index) {
  // Byte 6 holds the slot count, and any index at or above it is rejected.
  if (index >= FlashAt(flash, 6)) return false;
  // For example, index 2 gives slot 12 + 88 = 100, with its address at 104 and its hash at
  // 112..143.
  const uint32_t slot = kSlotsStart + kSlotSize * index;
  const uint32_t address = FlashBe32(flash, slot + kSlotAddress) & 0xFFFFFF;
  if (FlashAt(flash, address + 0x100) != 0x95 || FlashAt(flash, address + 0x101) != 0x27) return false;
  std::array<uint8_t, 32> stored;
  bool erased = true;
  for (size_t i = 0; i < stored.size(); ++i) {
    stored[i] = FlashAt(flash, slot + kSlotHash + i);
    erased = erased && stored[i] == 0xFF;
  }
  if (erased) return false;
  const uint32_t length = FlashBe32(flash, address + 0x12C);
  // The sum is taken in 64 bits so that it cannot wrap. A zero length, or code running past the
  // image, fails before SHA-256 reads the vector.
  if (length == 0 || uint64_t{address} + length > flash.size()) return false;
  std::array<uint8_t, 32> digest;
  SHA256(flash.data() + address, length, digest.data());
  return digest == stored;
}

BootResult Boot5310(const std::vector<uint8_t>& flash) {
  BootResult r;
  if (FlashAt(flash, 0) == 0x95 && FlashAt(flash, 1) == 0x28) {
    // The Ext code tries the current slot, then the previous one.
    for (uint8_t index : {FlashAt(flash, 7), FlashAt(flash, 8)}) {
      // An index of 0xFF is skipped. The first valid slot wins, in the order byte 7, then byte 8.
      if (index != 0xFF && ValidSlot(flash, index)) {
        r.state = RunState::Firmware;
        r.codeAddress = FlashBe32(flash, kSlotsStart + kSlotSize * index + kSlotAddress) & 0xFFFFFF;
        return r;
      }
    }
    // With the prefix present but neither slot valid, the chip stays in the Ext code rather than
    // the ROM.
    r.state = RunState::ExtCode;
    return r;
  }
  if (FlashAt(flash, 0x100) == 0x95 && FlashAt(flash, 0x101) == 0x27) r.state = RunState::Firmware;
  return r;
}

// 5305: the boot loader's own USB descriptor in its first 8 KB.
bool HasBootLoader(const std::vector<uint8_t>& flash) {
  static constexpr uint8_t kPrefix[] = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40};
  // Only the first 8 KB are searched, and only where all 14 descriptor bytes fit inside the image.
  for (uint32_t i = 0; i + 14 <= 0x2000 && i + 14 <= flash.size(); ++i) {
    if (std::memcmp(flash.data() + i, kPrefix, sizeof kPrefix) != 0) continue;
    // Little-endian vendor, product and release fields; the release must be at least 0xBEEF.
    if (FlashLe16(flash, i + 8) == 0x3C71 && FlashLe16(flash, i + 10) == 0x5305 && FlashLe16(flash, i + 12) >= 0xBEEF)
      return true;
  }
  return false;
}

BootResult Boot5305(const std::vector<uint8_t>& flash) {
  BootResult r;
  if (HasBootLoader(flash)) {
    // Once the boot loader is found, only "ZEP" at 0x2000 makes it hand over to the application.
    if (FlashMatches(flash, 0x2000, "ZEP")) {
      r.state = RunState::Firmware;
      r.codeAddress = 0x2000;
    } else {
      r.state = RunState::BootLoader;
    }
  } else if (FirstBytesHoldCode(flash)) {
    r.state = RunState::Firmware;
  }
  return r;
}

}  // namespace

uint8_t FirmwareCommandClass(char family, const std::vector<uint8_t>& flash) {
  // Codes of classes 0, 1, 2, 3, 4, 5, 6 in each family's column of the flash-class table.
  static constexpr uint8_t kClasses[] = {0, 1, 2, 3, 4, 5, 6};
  // Each table maps a class (by position) to its code, and the lookup runs in reverse. For
  // example, 'i' with byte 5 at 0x6010 finds 5 at position 2 and gives class 2.
  static constexpr uint8_t kOldest[] = {0, 1, 4, 5, 6, 3, 7};
  static constexpr uint8_t kFirstGeneration[] = {1, 2, 5, 6, 7, 4, 8};
  static constexpr uint8_t kHeader[] = {4, 1, 2, 9, 10, 8, 5};
  const uint8_t* codes = nullptr;
  uint32_t at = 0;
  switch (family) {
    case 'f': case 'g': codes = kOldest, at = 0xC006; break;
    case 'h': codes = kOldest, at = 0x501F; break;
    case 'i': codes = kFirstGeneration, at = 0x6010; break;
    case 'j': case 'k': case 'm': codes = kHeader, at = 2; break;
    default: return 0;
  }
  const uint8_t code = FlashAt(flash, at);
  // The first matching code wins; a code found at position 0 yields class 0, the same as no match.
  for (size_t i = 0; i < sizeof kClasses; ++i)
    if (codes[i] == code) return kClasses[i];
  return 0;
}

BootResult BootFromFlash(char family, const std::vector<uint8_t>& flash, bool romLatch) {
  BootResult r;
  switch (family) {
    case 'n': return Boot5307(flash);
    case 'q': return Boot5310(flash);
    case 'l': return Boot5305(flash);
    case 'f':
    case 'g':
    case 'h':
      if (FirstBytesHoldCode(flash)) r.state = RunState::Firmware;
      return r;
    default:
      // Covers every letter not listed above. For 'p', a set romLatch forces the ROM whatever the
      // flash holds.
      if (HeaderSignature(flash) && !(family == 'p' && romLatch)) r.state = RunState::Firmware;
      return r;
  }
}

}  // namespace zarvex::sim
