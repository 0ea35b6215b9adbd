/*
 * Turns a compile-time table of 74 flash parts into FlashPartInfo records and answers lookups over
 * them. The first call to AllFlashParts runs BuildParts, which parses each row's hex
 * identification strings into IdAnswer values. That array is kept and searched linearly by both
 * FindFlashPart overloads. ClassCommandSet maps a command class to one of five fixed instruction
 * sets, which FlashController loads as its table. Classes without a set of their own share the
 * class-0 one.
 */
#include "sim/flash_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace zarvex::sim {
namespace {

// One row per part: the host's type number, name, size, command class, the answers to 9F, 90
// and AB (none when empty), the status-register width and the page size.
struct Row {
  // The number FindFlashPart(uint8_t) matches. In kRows each row's type equals its position plus
  // one, so the built array is in type order.
  uint8_t type;
  const char* name;
  uint32_t size;
  // Fields a row leaves out keep these defaults: class 0, no identification answers, a one-byte
  // status register and 256-byte pages. Rows list only what differs.
  uint8_t commandClass = 0;
  // Each answer is three hex bytes separated by spaces, the form ParseAnswer reads. An empty
  // string means the part gives no answer to that instruction.
  const char* jedec = "";
  const char* manufacturerDevice = "";
  const char* signature = "";
  uint8_t statusBytes = 1;
  uint32_t pageSize = 256;
};

// Sizes are written as multiples of K, so 64 * K is 65536 bytes.
constexpr uint32_t K = 1024;
// Rows 60 to 63 are the class-6 parts. Their 32-byte pages go with that class's program mode 0x02,
// which FlashController::Program cuts into 32-byte aligned operations. Rows with class 3 or 4 have
// no set of their own: ClassCommandSet gives them class 0.
constexpr Row kRows[] = {
    {.type = 1, .name = "MX25L512", .size = 64 * K, .manufacturerDevice = "C2 05 C2"},
    {.type = 2, .name = "GD25Q512", .size = 64 * K, .jedec = "C8 40 10", .manufacturerDevice = "C8 05 C8", .statusBytes = 2},
    {.type = 3, .name = "FM25F005", .size = 64 * K, .jedec = "A1 31 10", .manufacturerDevice = "A1 05 A1"},
    {.type = 4, .name = "FM25F01", .size = 128 * K, .jedec = "A1 31 11"},
    {.type = 5, .name = "MD25D512", .size = 64 * K, .manufacturerDevice = "51 05 51"},
    {.type = 6, .name = "MD25D10", .size = 128 * K, .jedec = "51 40 11", .manufacturerDevice = "51 10 51", .pageSize = 32},
    {.type = 7, .name = "MX25L1006E", .size = 128 * K, .jedec = "C2 20 11", .manufacturerDevice = "C2 10 C2"},
    {.type = 8, .name = "GT25F512", .size = 64 * K, .jedec = "C4 D9 20", .manufacturerDevice = "9D 05 C4"},
    {.type = 9, .name = "PM25LQ512", .size = 64 * K},
    {.type = 10, .name = "W25X05CL", .size = 64 * K, .jedec = "EF 30 10", .manufacturerDevice = "EF 05 EF"},
    {.type = 11, .name = "MK25D40", .size = 512 * K, .manufacturerDevice = "C2 12 C2"},
    {.type = 12, .name = "ZB25D16", .size = 256 * K, .manufacturerDevice = "5E 14 5E"},
    {.type = 13, .name = "MK25D16", .size = 256 * K, .jedec = "C2 20 15", .manufacturerDevice = "BA 14 BA"},
    {.type = 14, .name = "GD25D10B/10C", .size = 128 * K, .jedec = "C8 40 11", .manufacturerDevice = "C8 10 C8"},
    {.type = 15, .name = "BY25Q512", .size = 64 * K, .manufacturerDevice = "E0 05 E0"},
    {.type = 16, .name = "MX25V1006F", .size = 128 * K},
    {.type = 17, .name = "W25X10CL", .size = 128 * K, .jedec = "EF 30 11", .manufacturerDevice = "EF 10 EF"},
    {.type = 18, .name = "MK25D80", .size = 1024 * K, .jedec = "BA 20 13"},
    {.type = 19, .name = "MK25D40BT", .size = 512 * K, .jedec = "C8 40 13"},
    {.type = 20, .name = "T25S80XZ", .size = 1024 * K, .jedec = "C2 20 14"},
    {.type = 21, .name = "P25Q40H", .size = 512 * K, .jedec = "85 60 13"},
    {.type = 22, .name = "T25S80PW", .size = 1024 * K, .jedec = "EF 40 14"},
    {.type = 23, .name = "P25Q05H", .size = 64 * K, .jedec = "85 60 10"},
    {.type = 24, .name = "P25Q10H", .size = 128 * K, .jedec = "85 60 11", .statusBytes = 2},
    {.type = 25, .name = "MX25L4006E", .size = 512 * K, .jedec = "C2 20 13"},
    {.type = 26, .name = "PM25WQ080", .size = 1024 * K, .jedec = "7F 9D 54"},
    {.type = 27, .name = "PM25LQ080", .size = 1024 * K, .jedec = "7F 9D 44"},
    {.type = 28, .name = "GD25LQ128", .size = 16384 * K, .jedec = "C8 60 18", .statusBytes = 2},
    {.type = 29, .name = "GD25LQ80", .size = 1024 * K, .jedec = "C8 60 14", .statusBytes = 2},
    {.type = 30, .name = "W25Q80BW", .size = 1024 * K, .jedec = "EF 50 14", .statusBytes = 2},
    {.type = 31, .name = "GD25Q16C", .size = 2048 * K, .jedec = "C8 40 15", .statusBytes = 2},
    {.type = 32, .name = "GD25Q20C", .size = 256 * K, .jedec = "C8 40 12"},
    {.type = 33, .name = "UNDEFINED", .size = 128 * K, .jedec = "00 62 06"},
    {.type = 34, .name = "BG25Q40A", .size = 512 * K, .jedec = "E0 40 13"},
    {.type = 35, .name = "GD25Q40C", .size = 512 * K},
    {.type = 36, .name = "BH25D40A", .size = 512 * K, .jedec = "68 40 13"},
    {.type = 37, .name = "GD25D20C", .size = 256 * K},
    {.type = 38, .name = "MX25L2006E", .size = 256 * K, .jedec = "C2 20 12"},
    {.type = 39, .name = "MX25V2033FM1L", .size = 256 * K},
    {.type = 40, .name = "P25Q21H", .size = 256 * K, .jedec = "85 40 12"},
    {.type = 41, .name = "FM25W04", .size = 512 * K, .jedec = "A1 28 13"},
    {.type = 42, .name = "FM25Q04", .size = 512 * K, .jedec = "A1 40 13", .statusBytes = 2},
    {.type = 43, .name = "FM25W02", .size = 256 * K, .jedec = "A1 28 12", .statusBytes = 2},
    {.type = 44, .name = "MX25V2035F", .size = 256 * K, .jedec = "C2 23 12"},
    {.type = 45, .name = "W25X40CLSNIG", .size = 512 * K, .jedec = "EF 30 13", .manufacturerDevice = "EF 12 EF"},
    {.type = 46, .name = "W25X20CLSNIG", .size = 256 * K, .jedec = "EF 30 12", .manufacturerDevice = "EF 11 EF"},
    {.type = 47, .name = "MX25U3235F", .size = 4096 * K, .jedec = "C2 25 36"},
    {.type = 48, .name = "XT25F01", .size = 128 * K, .jedec = "0B 40 11"},
    {.type = 49, .name = "XT25F01C/D", .size = 128 * K},
    {.type = 50, .name = "BH25D05", .size = 64 * K, .jedec = "68 40 10"},
    {.type = 51, .name = "BH25D10B", .size = 128 * K, .jedec = "68 40 11"},
    {.type = 52, .name = "MX25V8035F", .size = 1024 * K, .jedec = "C2 23 14"},
    {.type = 53, .name = "MX25L6406E", .size = 8192 * K, .jedec = "C2 20 17"},
    {.type = 54, .name = "FH25V08", .size = 1024 * K, .jedec = "5E 60 14"},
    {.type = 55, .name = "P25Q80H", .size = 1024 * K, .jedec = "85 60 14", .statusBytes = 2},
    {.type = 56, .name = "GD25Q80CTIG", .size = 1024 * K, .jedec = "C8 40 14", .statusBytes = 2},
    {.type = 57, .name = "EN25Q80C-104GIP2A", .size = 1024 * K, .jedec = "1C 30 14"},
    {.type = 58, .name = "MX25V4035F", .size = 512 * K, .jedec = "C2 23 13"},
    {.type = 59, .name = "P25Q11H", .size = 128 * K, .jedec = "85 40 11", .statusBytes = 2},
    {.type = 60, .name = "MX25L5121E", .size = 64 * K, .commandClass = 6, .jedec = "C2 20 10", .pageSize = 32},
    {.type = 61, .name = "MX25L1021E", .size = 128 * K, .commandClass = 6, .jedec = "C2 22 11", .pageSize = 32},
    {.type = 62, .name = "KH25L5121E", .size = 64 * K, .commandClass = 6, .jedec = "C2 22 10", .pageSize = 32},
    {.type = 63, .name = "KH25L1021E", .size = 128 * K, .commandClass = 6, .pageSize = 32},
    {.type = 64, .name = "SST25VF512", .size = 64 * K, .commandClass = 1, .manufacturerDevice = "BF 48 BF"},
    {.type = 65, .name = "PM25LD512", .size = 64 * K, .commandClass = 2, .jedec = "7F 9D 20", .manufacturerDevice = "9D 05 7F"},
    {.type = 66, .name = "PM25LD256", .size = 32 * K, .commandClass = 2, .jedec = "7F 9D 2F", .manufacturerDevice = "9D 02 7F"},
    {.type = 67, .name = "PM25LV512", .size = 64 * K, .commandClass = 2, .signature = "9D 7B 7F"},
    {.type = 68, .name = "AT25F512B", .size = 64 * K, .commandClass = 5, .jedec = "1F 65 00"},
    {.type = 69, .name = "EN25F05", .size = 64 * K, .commandClass = 3, .jedec = "1C 31 10", .manufacturerDevice = "1C 05 1C"},
    {.type = 70, .name = "EN25F40", .size = 512 * K, .commandClass = 3, .jedec = "1C 31 13"},
    {.type = 71, .name = "EN25F10A", .size = 128 * K, .commandClass = 3, .jedec = "1C 31 11"},
    {.type = 72, .name = "EN25F20A", .size = 256 * K, .commandClass = 3, .jedec = "1C 31 12"},
    {.type = 73, .name = "EN25Q40A", .size = 512 * K, .commandClass = 3, .jedec = "1C 30 13"},
    {.type = 74, .name = "AMICA25LS512", .size = 64 * K, .commandClass = 4, .manufacturerDevice = "42 05 C2"},
};
// BuildParts walks kRows by the index of a 74-entry array, so adding or removing a row without
// changing the count fails to compile instead of reading past the table.
static_assert(std::size(kRows) == 74);

// Needs exactly three hex fields to mark the answer present. "C2 05 C2" gives bytes {0xC2, 0x05,
// 0xC2}. An empty string makes sscanf return EOF, leaving present false and the bytes zero.
IdAnswer ParseAnswer(const char* text) {
  IdAnswer a;
  unsigned b0, b1, b2;
  if (std::sscanf(text, "%x %x %x", &b0, &b1, &b2) == 3) {
    a.present = true;
    a.bytes = {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2)};
  }
  return a;
}

// Copies each row field by field into the record at the same index. Empty answer strings become
// absent IdAnswers.
std::array<FlashPartInfo, 74> BuildParts() {
  std::array<FlashPartInfo, 74> parts;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Row& r = kRows[i];
    FlashPartInfo& p = parts[i];
    p.type = r.type;
    p.name = r.name;
    p.size = r.size;
    p.commandClass = r.commandClass;
    p.jedec = ParseAnswer(r.jedec);
    p.manufacturerDevice = ParseAnswer(r.manufacturerDevice);
    p.signature = ParseAnswer(r.signature);
    p.statusBytes = r.statusBytes;
    p.pageSize = r.pageSize;
  }
  return parts;
}

// Entries follow CommandIndex order, so the last one is the program mode FlashController::Program
// switches on. It is 0x00 here: page operations.
constexpr CommandSet kClass0 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};
// Program mode 0x01 makes FlashController program byte by byte with the AAI instruction and end
// with WRDI.
constexpr CommandSet kClass1 = {0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01};
constexpr CommandSet kClass2 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};
constexpr CommandSet kClass5 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xFF, 0x02, 0xFF, 0xFF, 0x01, 0x00};
// Same as class 0 except program mode 0x02: 32-byte operations aligned to 32.
constexpr CommandSet kClass6 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x02};

// Casts through unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Any class without a case, such as 3, 4 or 10, gets kClass0. The reference points at static
// storage, so it stays valid.
const CommandSet& ClassCommandSet(uint8_t commandClass) {
  switch (commandClass) {
    case 1: return kClass1;
    case 2: return kClass2;
    case 5: return kClass5;
    case 6: return kClass6;
    default: return kClass0;
  }
}

// A function-local static, built once on first use; C++ makes that first initialisation
// thread-safe.
const std::array<FlashPartInfo, 74>& AllFlashParts() {
  static const std::array<FlashPartInfo, 74> parts = BuildParts();
  return parts;
}

// A linear scan over 74 entries. Type 0 and types above 74 find nothing.
std::optional<FlashPartInfo> FindFlashPart(uint8_t type) {
  for (const auto& p : AllFlashParts())
    if (p.type == type) return p;
  return std::nullopt;
}

// Text of one to three decimal digits is taken as a type number. Anything else, including longer
// digit strings, is compared as a name with case ignored, so "mx25l512" finds MX25L512.
std::optional<FlashPartInfo> FindFlashPart(const std::string& nameOrType) {
  if (!nameOrType.empty() && std::all_of(nameOrType.begin(), nameOrType.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      nameOrType.size() <= 3) {
    // Three digits at most cannot overflow stoi. "007" gives 7, while "0" and "300" fall outside
    // 1..255 and return none without a name search.
    int type = std::stoi(nameOrType);
    if (type > 0 && type < 256) return FindFlashPart(static_cast<uint8_t>(type));
    return std::nullopt;
  }
  // Lower copies both sides, so the table's names keep their case.
  const std::string wanted = Lower(nameOrType);
  for (const auto& p : AllFlashParts())
    if (Lower(p.name) == wanted) return p;
  return std::nullopt;
}

}  // namespace zarvex::sim
