// The flash part table. Rows are matched in this order and the first fit wins; where two
// parts share an answer, only the winner carries it here.
#include "camera/flash/flash_parts.h"

#include <algorithm>

#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

// Builds a present entry from three answer bytes. A row that leaves an entry out keeps present
// false, so that command can never select it, whatever bytes the entry holds.
constexpr FlashIdEntry Id(uint8_t b0, uint8_t b1, uint8_t b2) { return {true, {b0, b1, b2}}; }

// clang-format off
constexpr FlashPart kParts[] = {
    {.type = 1, .name = "MX25L512", .size = 0x10000, .commandClass = 0, .manufacturerDevice = Id(0xC2, 0x05, 0xC2)},
    {.type = 2, .name = "GD25Q512", .size = 0x10000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x10), .manufacturerDevice = Id(0xC8, 0x05, 0xC8)},
    {.type = 3, .name = "FM25F005", .size = 0x10000, .commandClass = 0, .jedec = Id(0xA1, 0x31, 0x10), .manufacturerDevice = Id(0xA1, 0x05, 0xA1)},
    {.type = 4, .name = "FM25F01", .size = 0x20000, .commandClass = 0, .jedec = Id(0xA1, 0x31, 0x11)},
    {.type = 5, .name = "MD25D512", .size = 0x10000, .commandClass = 0, .manufacturerDevice = Id(0x51, 0x05, 0x51)},
    {.type = 6, .name = "MD25D10", .size = 0x20000, .commandClass = 0, .pageSize = 32, .jedec = Id(0x51, 0x40, 0x11), .manufacturerDevice = Id(0x51, 0x10, 0x51)},
    {.type = 7, .name = "MX25L1006E", .size = 0x20000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x11), .manufacturerDevice = Id(0xC2, 0x10, 0xC2)},
    {.type = 8, .name = "GT25F512", .size = 0x10000, .commandClass = 0, .jedec = Id(0xC4, 0xD9, 0x20), .manufacturerDevice = Id(0x9D, 0x05, 0xC4)},
    {.type = 9, .name = "PM25LQ512", .size = 0x10000, .commandClass = 0},
    {.type = 10, .name = "W25X05CL", .size = 0x10000, .commandClass = 0, .jedec = Id(0xEF, 0x30, 0x10), .manufacturerDevice = Id(0xEF, 0x05, 0xEF)},
    {.type = 11, .name = "MK25D40", .size = 0x80000, .commandClass = 0, .manufacturerDevice = Id(0xC2, 0x12, 0xC2)},
    {.type = 12, .name = "ZB25D16", .size = 0x40000, .commandClass = 0, .manufacturerDevice = Id(0x5E, 0x14, 0x5E)},
    {.type = 13, .name = "MK25D16", .size = 0x40000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x15), .manufacturerDevice = Id(0xBA, 0x14, 0xBA)},
    {.type = 14, .name = "GD25D10B/10C", .size = 0x20000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x11), .manufacturerDevice = Id(0xC8, 0x10, 0xC8)},
    {.type = 15, .name = "BY25Q512", .size = 0x10000, .commandClass = 0, .manufacturerDevice = Id(0xE0, 0x05, 0xE0)},
    {.type = 16, .name = "MX25V1006F", .size = 0x20000, .commandClass = 0},
    {.type = 17, .name = "W25X10CL", .size = 0x20000, .commandClass = 0, .jedec = Id(0xEF, 0x30, 0x11), .manufacturerDevice = Id(0xEF, 0x10, 0xEF)},
    {.type = 18, .name = "MK25D80", .size = 0x100000, .commandClass = 0, .jedec = Id(0xBA, 0x20, 0x13)},
    {.type = 19, .name = "MK25D40BT", .size = 0x80000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x13)},
    {.type = 20, .name = "T25S80XZ", .size = 0x100000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x14)},
    {.type = 21, .name = "P25Q40H", .size = 0x80000, .commandClass = 0, .jedec = Id(0x85, 0x60, 0x13)},
    {.type = 22, .name = "T25S80PW", .size = 0x100000, .commandClass = 0, .jedec = Id(0xEF, 0x40, 0x14)},
    {.type = 23, .name = "P25Q05H", .size = 0x10000, .commandClass = 0, .jedec = Id(0x85, 0x60, 0x10)},
    {.type = 24, .name = "P25Q10H", .size = 0x20000, .commandClass = 0, .jedec = Id(0x85, 0x60, 0x11)},
    {.type = 25, .name = "MX25L4006E", .size = 0x80000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x13)},
    {.type = 26, .name = "PM25WQ080", .size = 0x100000, .commandClass = 0, .jedec = Id(0x7F, 0x9D, 0x54)},
    {.type = 27, .name = "PM25LQ080", .size = 0x100000, .commandClass = 0, .jedec = Id(0x7F, 0x9D, 0x44)},
    {.type = 28, .name = "GD25LQ128", .size = 0x1000000, .commandClass = 0, .jedec = Id(0xC8, 0x60, 0x18)},
    {.type = 29, .name = "GD25LQ80", .size = 0x100000, .commandClass = 0, .jedec = Id(0xC8, 0x60, 0x14)},
    {.type = 30, .name = "W25Q80BW", .size = 0x100000, .commandClass = 0, .jedec = Id(0xEF, 0x50, 0x14)},
    {.type = 31, .name = "GD25Q16C", .size = 0x200000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x15)},
    {.type = 32, .name = "GD25Q20C", .size = 0x40000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x12)},
    {.type = 33, .name = "", .size = 0x20000, .commandClass = 0, .jedec = Id(0x00, 0x62, 0x06)},
    {.type = 34, .name = "BG25Q40A", .size = 0x80000, .commandClass = 0, .jedec = Id(0xE0, 0x40, 0x13)},
    {.type = 35, .name = "GD25Q40C", .size = 0x80000, .commandClass = 0},
    {.type = 36, .name = "BH25D40A", .size = 0x80000, .commandClass = 0, .jedec = Id(0x68, 0x40, 0x13)},
    {.type = 37, .name = "GD25D20C", .size = 0x40000, .commandClass = 0},
    {.type = 38, .name = "MX25L2006E", .size = 0x40000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x12)},
    {.type = 39, .name = "MX25V2033FM1L", .size = 0x40000, .commandClass = 0},
    {.type = 40, .name = "P25Q21H", .size = 0x40000, .commandClass = 0, .jedec = Id(0x85, 0x40, 0x12)},
    {.type = 41, .name = "FM25W04", .size = 0x80000, .commandClass = 0, .jedec = Id(0xA1, 0x28, 0x13)},
    {.type = 42, .name = "FM25Q04", .size = 0x80000, .commandClass = 0, .jedec = Id(0xA1, 0x40, 0x13)},
    {.type = 43, .name = "FM25W02", .size = 0x40000, .commandClass = 0, .jedec = Id(0xA1, 0x28, 0x12)},
    {.type = 44, .name = "MX25V2035F", .size = 0x40000, .commandClass = 0, .jedec = Id(0xC2, 0x23, 0x12)},
    {.type = 45, .name = "W25X40CLSNIG", .size = 0x80000, .commandClass = 0, .jedec = Id(0xEF, 0x30, 0x13), .manufacturerDevice = Id(0xEF, 0x12, 0xEF)},
    {.type = 46, .name = "W25X20CLSNIG", .size = 0x40000, .commandClass = 0, .jedec = Id(0xEF, 0x30, 0x12), .manufacturerDevice = Id(0xEF, 0x11, 0xEF)},
    {.type = 47, .name = "MX25U3235F", .size = 0x400000, .commandClass = 0, .jedec = Id(0xC2, 0x25, 0x36)},
    {.type = 48, .name = "XT25F01", .size = 0x20000, .commandClass = 0, .jedec = Id(0x0B, 0x40, 0x11)},
    {.type = 49, .name = "XT25F01C/D", .size = 0x20000, .commandClass = 0},
    {.type = 50, .name = "BH25D05", .size = 0x10000, .commandClass = 0, .jedec = Id(0x68, 0x40, 0x10)},
    {.type = 51, .name = "BH25D10B", .size = 0x20000, .commandClass = 0, .jedec = Id(0x68, 0x40, 0x11)},
    {.type = 52, .name = "MX25V8035F", .size = 0x100000, .commandClass = 0, .jedec = Id(0xC2, 0x23, 0x14)},
    {.type = 53, .name = "MX25L6406E", .size = 0x800000, .commandClass = 0, .jedec = Id(0xC2, 0x20, 0x17)},
    {.type = 54, .name = "FH25V08", .size = 0x100000, .commandClass = 0, .jedec = Id(0x5E, 0x60, 0x14)},
    {.type = 55, .name = "P25Q80H", .size = 0x100000, .commandClass = 0, .jedec = Id(0x85, 0x60, 0x14)},
    {.type = 56, .name = "GD25Q80CTIG", .size = 0x100000, .commandClass = 0, .jedec = Id(0xC8, 0x40, 0x14)},
    {.type = 57, .name = "EN25Q80C-104GIP2A", .size = 0x100000, .commandClass = 0, .jedec = Id(0x1C, 0x30, 0x14)},
    {.type = 58, .name = "MX25V4035F", .size = 0x80000, .commandClass = 0, .jedec = Id(0xC2, 0x23, 0x13)},
    {.type = 59, .name = "P25Q11H", .size = 0x20000, .commandClass = 0, .jedec = Id(0x85, 0x40, 0x11)},
    {.type = 60, .name = "MX25L5121E", .size = 0x10000, .commandClass = 6, .pageSize = 32, .jedec = Id(0xC2, 0x20, 0x10)},
    {.type = 61, .name = "MX25L1021E", .size = 0x20000, .commandClass = 6, .pageSize = 32, .jedec = Id(0xC2, 0x22, 0x11)},
    {.type = 62, .name = "KH25L5121E", .size = 0x10000, .commandClass = 6, .pageSize = 32, .jedec = Id(0xC2, 0x22, 0x10)},
    {.type = 63, .name = "KH25L1021E", .size = 0x20000, .commandClass = 6, .pageSize = 32},
    {.type = 64, .name = "SST25VF512", .size = 0x10000, .commandClass = 1, .manufacturerDevice = Id(0xBF, 0x48, 0xBF)},
    {.type = 65, .name = "PM25LD512", .size = 0x10000, .commandClass = 2, .jedec = Id(0x7F, 0x9D, 0x20), .manufacturerDevice = Id(0x9D, 0x05, 0x7F)},
    {.type = 66, .name = "PM25LD256", .size = 0x8000, .commandClass = 2, .jedec = Id(0x7F, 0x9D, 0x2F), .manufacturerDevice = Id(0x9D, 0x02, 0x7F)},
    {.type = 67, .name = "PM25LV512", .size = 0x10000, .commandClass = 2, .signature = Id(0x9D, 0x7B, 0x7F)},
    {.type = 68, .name = "AT25F512B", .size = 0x10000, .commandClass = 5, .jedec = Id(0x1F, 0x65, 0x00)},
    {.type = 69, .name = "EN25F05", .size = 0x10000, .commandClass = 3, .jedec = Id(0x1C, 0x31, 0x10), .manufacturerDevice = Id(0x1C, 0x05, 0x1C)},
    {.type = 70, .name = "EN25F40", .size = 0x80000, .commandClass = 3, .jedec = Id(0x1C, 0x31, 0x13)},
    {.type = 71, .name = "EN25F10A", .size = 0x20000, .commandClass = 3, .jedec = Id(0x1C, 0x31, 0x11)},
    {.type = 72, .name = "EN25F20A", .size = 0x40000, .commandClass = 3, .jedec = Id(0x1C, 0x31, 0x12)},
    {.type = 73, .name = "EN25Q40A", .size = 0x80000, .commandClass = 3, .jedec = Id(0x1C, 0x30, 0x13)},
    {.type = 74, .name = "AMICA25LS512", .size = 0x10000, .commandClass = 4, .manufacturerDevice = Id(0x42, 0x05, 0xC2)},
};
// clang-format on

static_assert(std::size(kParts) == 74);

// Checked at compile time: each row's type must equal its index plus one. This lets FindFlashPart
// index the table directly and makes LookUpFlashType's first-fit order the same as the type order.
// For example, type 60 (MX25L5121E) must sit at index 59.
constexpr bool TypesInOrder() {
  // A gap in the numbering or a swapped row makes this return false, and the static_assert below
  // then stops the build.
  for (size_t i = 0; i < std::size(kParts); ++i)
    if (kParts[i].type != i + 1) return false;
  return true;
}
// Together with the count assert above, this pins types 1..74 to rows 0..73, so any added, removed
// or reordered row fails the build until both hold again.
static_assert(TypesInOrder(), "row i holds type i + 1");

}  // namespace

// Returns a view of all 74 rows in type order. kParts is a namespace-scope constexpr array with
// static storage, so the span stays valid for the whole run of the program.
std::span<const FlashPart> FlashParts() { return kParts; }

// Answers by position, not by search, relying on the type order asserted above: type 14 gives
// kParts[13], GD25D10B/10C.
const FlashPart* FindFlashPart(int type) {
  // Types 0 (kUnknown) and 75 (kExtension) pass CHKInputFlashType but have no row, so they come
  // back null here, as does any negative or larger number. Type 33 is in range and returns its
  // row.
  if (type < 1 || type > static_cast<int>(std::size(kParts))) return nullptr;
  return &kParts[type - 1];
}

// Scans every row in table order and returns the first whose entry for the command is present and
// equal in all three bytes, so table order settles any shared answer. For example, the 0x9F answer
// C8 40 11 gives 14, the 0x90 answer 9D 05 7F gives 65, and type 67 is the only row that answers
// 0xAB.
uint8_t LookUpFlashType(const FlashIdAnswer& answer, uint8_t command) {
  // This guard is needed because AnswerTo maps every command other than 0x9F and 0x90 to the
  // signature entry. Without it, a command such as 0x05 would be matched against type 67's 0xAB
  // answer.
  if (command != flash_id::kJedecId && command != flash_id::kManufacturerId && command != flash_id::kSignature)
    return flash_type::kUnknown;
  for (const FlashPart& part : kParts) {
    const FlashIdEntry& id = part.AnswerTo(command);
    // Array equality compares all three bytes in order. A row without an entry for this command is
    // skipped whatever its stored bytes are, because present stays false.
    if (id.present && id.answer == answer) return part.type;
  }
  // No row matched; the 0 returned here is the same value as flash_type::kUnknown.
  return flash_type::kUnknown;
}

// Accepts the whole numbering 0..75, which is wider than the table: 0 (kUnknown) and 75
// (kExtension, also kLast) pass although FindFlashPart has no row for them. The result is an int
// flag, 1 or 0, not a Status.
int CHKInputFlashType(int type) {
  if (type >= 0 && type <= flash_type::kLast) return 1;
  // Only a rejection is logged, at debug level; for example, -1 or 76 each log once per call and
  // give 0.
  LOG_DBG("CHKInputFlashType error.");
  return 0;
}

// Answers by membership in a fixed list, so the list's order carries no meaning. Every type not
// listed, including 0, 75 and numbers outside the table, gets 1. UnlockThroughSpiMaster writes
// this many zero bytes after the 0x01 status-write opcode, so type 24 (P25Q10H) gets two zero
// bytes and type 1 gets one.
int StatusRegisterBytes(uint8_t type) {
  static constexpr uint8_t kTwoByteStatus[] = {2, 28, 29, 30, 31, 24, 42, 43, 55, 56, 59};
  // A linear scan over eleven entries; the first equal entry ends it.
  for (uint8_t t : kTwoByteStatus)
    if (t == type) return 2;
  return 1;
}

}  // namespace zarvex
