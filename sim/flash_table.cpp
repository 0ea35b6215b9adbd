#include "sim/flash_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zarvex::sim {
namespace {

// Rows: type, name, size, class, answers to 9F / 90 / AB ("" for none).
struct Row {
  uint8_t type;
  const char* name;
  uint32_t size;
  uint8_t commandClass;
  const char* jedec;
  const char* manufacturerDevice;
  const char* signature;
};

constexpr uint32_t K = 1024;
constexpr Row kRows[] = {
    {1, "MX25L512", 64 * K, 0, "", "C2 05 C2", ""},
    {2, "GD25Q512", 64 * K, 0, "C8 40 10", "C8 05 C8", ""},
    {3, "FM25F005", 64 * K, 0, "A1 31 10", "A1 05 A1", ""},
    {4, "FM25F01", 128 * K, 0, "A1 31 11", "", ""},
    {5, "MD25D512", 64 * K, 0, "", "51 05 51", ""},
    {6, "MD25D10", 128 * K, 0, "51 40 11", "51 10 51", ""},
    {7, "MX25L1006E", 128 * K, 0, "C2 20 11", "C2 10 C2", ""},
    {8, "GT25F512", 64 * K, 0, "C4 D9 20", "9D 05 C4", ""},
    {9, "PM25LQ512", 64 * K, 0, "", "", ""},
    {10, "W25X05CL", 64 * K, 0, "EF 30 10", "EF 05 EF", ""},
    {11, "MK25D40", 512 * K, 0, "", "C2 12 C2", ""},
    {12, "ZB25D16", 256 * K, 0, "", "5E 14 5E", ""},
    {13, "MK25D16", 256 * K, 0, "C2 20 15", "BA 14 BA", ""},
    {14, "GD25D10B/10C", 128 * K, 0, "C8 40 11", "C8 10 C8", ""},
    {15, "BY25Q512", 64 * K, 0, "", "E0 05 E0", ""},
    {16, "MX25V1006F", 128 * K, 0, "", "", ""},
    {17, "W25X10CL", 128 * K, 0, "EF 30 11", "EF 10 EF", ""},
    {18, "MK25D80", 1024 * K, 0, "BA 20 13", "", ""},
    {19, "MK25D40BT", 512 * K, 0, "C8 40 13", "", ""},
    {20, "T25S80XZ", 1024 * K, 0, "C2 20 14", "", ""},
    {21, "P25Q40H", 512 * K, 0, "85 60 13", "", ""},
    {22, "T25S80PW", 1024 * K, 0, "EF 40 14", "", ""},
    {23, "P25Q05H", 64 * K, 0, "85 60 10", "", ""},
    {24, "P25Q10H", 128 * K, 0, "85 60 11", "", ""},
    {25, "MX25L4006E", 512 * K, 0, "C2 20 13", "", ""},
    {26, "PM25WQ080", 1024 * K, 0, "7F 9D 54", "", ""},
    {27, "PM25LQ080", 1024 * K, 0, "7F 9D 44", "", ""},
    {28, "GD25LQ128", 16384 * K, 0, "C8 60 18", "", ""},
    {29, "GD25LQ80", 1024 * K, 0, "C8 60 14", "", ""},
    {30, "W25Q80BW", 1024 * K, 0, "EF 50 14", "", ""},
    {31, "GD25Q16C", 2048 * K, 0, "C8 40 15", "", ""},
    {32, "GD25Q20C", 256 * K, 0, "C8 40 12", "", ""},
    {33, "UNDEFINED", 128 * K, 0, "00 62 06", "", ""},
    {34, "BG25Q40A", 512 * K, 0, "E0 40 13", "", ""},
    {35, "GD25Q40C", 512 * K, 0, "", "", ""},
    {36, "BH25D40A", 512 * K, 0, "68 40 13", "", ""},
    {37, "GD25D20C", 256 * K, 0, "", "", ""},
    {38, "MX25L2006E", 256 * K, 0, "C2 20 12", "", ""},
    {39, "MX25V2033FM1L", 256 * K, 0, "", "", ""},
    {40, "P25Q21H", 256 * K, 0, "85 40 12", "", ""},
    {41, "FM25W04", 512 * K, 0, "A1 28 13", "", ""},
    {42, "FM25Q04", 512 * K, 0, "A1 40 13", "", ""},
    {43, "FM25W02", 256 * K, 0, "A1 28 12", "", ""},
    {44, "MX25V2035F", 256 * K, 0, "C2 23 12", "", ""},
    {45, "W25X40CLSNIG", 512 * K, 0, "EF 30 13", "EF 12 EF", ""},
    {46, "W25X20CLSNIG", 256 * K, 0, "EF 30 12", "EF 11 EF", ""},
    {47, "MX25U3235F", 4096 * K, 0, "C2 25 36", "", ""},
    {48, "XT25F01", 128 * K, 0, "0B 40 11", "", ""},
    {49, "XT25F01C/D", 128 * K, 0, "", "", ""},
    {50, "BH25D05", 64 * K, 0, "68 40 10", "", ""},
    {51, "BH25D10B", 128 * K, 0, "68 40 11", "", ""},
    {52, "MX25V8035F", 1024 * K, 0, "C2 23 14", "", ""},
    {53, "MX25L6406E", 8192 * K, 0, "C2 20 17", "", ""},
    {54, "FH25V08", 1024 * K, 0, "5E 60 14", "", ""},
    {55, "P25Q80H", 1024 * K, 0, "85 60 14", "", ""},
    {56, "GD25Q80CTIG", 1024 * K, 0, "C8 40 14", "", ""},
    {57, "EN25Q80C-104GIP2A", 1024 * K, 0, "1C 30 14", "", ""},
    {58, "MX25V4035F", 512 * K, 0, "C2 23 13", "", ""},
    {59, "P25Q11H", 128 * K, 0, "85 40 11", "", ""},
    {60, "MX25L5121E", 64 * K, 6, "C2 20 10", "", ""},
    {61, "MX25L1021E", 128 * K, 6, "C2 22 11", "", ""},
    {62, "KH25L5121E", 64 * K, 6, "C2 22 10", "", ""},
    {63, "KH25L1021E", 128 * K, 6, "", "", ""},
    {64, "SST25VF512", 64 * K, 1, "", "BF 48 BF", ""},
    {65, "PM25LD512", 64 * K, 2, "7F 9D 20", "9D 05 7F", ""},
    {66, "PM25LD256", 32 * K, 2, "7F 9D 2F", "9D 02 7F", ""},
    {67, "PM25LV512", 64 * K, 2, "", "", "9D 7B 7F"},
    {68, "AT25F512B", 64 * K, 5, "1F 65 00", "", ""},
    {69, "EN25F05", 64 * K, 3, "1C 31 10", "1C 05 1C", ""},
    {70, "EN25F40", 512 * K, 3, "1C 31 13", "", ""},
    {71, "EN25F10A", 128 * K, 3, "1C 31 11", "", ""},
    {72, "EN25F20A", 256 * K, 3, "1C 31 12", "", ""},
    {73, "EN25Q40A", 512 * K, 3, "1C 30 13", "", ""},
    {74, "AMICA25LS512", 64 * K, 4, "", "42 05 C2", ""},
};

// Parts whose status register is two bytes wide.
constexpr uint8_t kTwoByteStatus[] = {2, 24, 28, 29, 30, 31, 42, 43, 55, 56, 59};

IdAnswer ParseAnswer(const char* text) {
  IdAnswer a;
  unsigned b0, b1, b2;
  if (std::sscanf(text, "%x %x %x", &b0, &b1, &b2) == 3) {
    a.present = true;
    a.bytes = {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2)};
  }
  return a;
}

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
    p.statusBytes = std::find(std::begin(kTwoByteStatus), std::end(kTwoByteStatus), r.type) != std::end(kTwoByteStatus) ? 2 : 1;
    p.pageSize = (r.type == 6 || (r.type >= 60 && r.type <= 63)) ? 32 : 256;
  }
  return parts;
}

constexpr CommandSet kClass0 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};
constexpr CommandSet kClass1 = {0x03, 0xFF, 0x05, 0x06, 0x04, 0x20, 0x52, 0x60, 0x02, 0xAF, 0x50, 0x01, 0x01};
constexpr CommandSet kClass2 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};
constexpr CommandSet kClass5 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xFF, 0x02, 0xFF, 0xFF, 0x01, 0x00};
constexpr CommandSet kClass6 = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x02};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

const CommandSet& ClassCommandSet(uint8_t commandClass) {
  switch (commandClass) {
    case 1: return kClass1;
    case 2: return kClass2;
    case 5: return kClass5;
    case 6: return kClass6;
    default: return kClass0;
  }
}

const std::array<FlashPartInfo, 74>& AllFlashParts() {
  static const std::array<FlashPartInfo, 74> parts = BuildParts();
  return parts;
}

std::optional<FlashPartInfo> FindFlashPart(uint8_t type) {
  for (const auto& p : AllFlashParts())
    if (p.type == type) return p;
  return std::nullopt;
}

std::optional<FlashPartInfo> FindFlashPart(const std::string& nameOrType) {
  if (!nameOrType.empty() && std::all_of(nameOrType.begin(), nameOrType.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      nameOrType.size() <= 3) {
    int type = std::stoi(nameOrType);
    if (type > 0 && type < 256) return FindFlashPart(static_cast<uint8_t>(type));
    return std::nullopt;
  }
  const std::string wanted = Lower(nameOrType);
  for (const auto& p : AllFlashParts())
    if (Lower(p.name) == wanted) return p;
  return std::nullopt;
}

}  // namespace zarvex::sim
