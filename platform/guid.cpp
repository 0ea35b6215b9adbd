/*
 * Converts GUIDs between their registry text and a 16-byte layout whose first three fields are
 * little-endian. Parse checks the text and swaps bytes into that layout, FromString is for
 * constants that must parse, and ToString reverses the same swap, so a parsed text prints back in
 * upper case with braces.
 */
#include "platform/guid.h"

#include <cstdio>
#include <cstdlib>

namespace zarvex::platform {
namespace {

// Either case is accepted; -1 makes Parse reject the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::Parse(const std::string& text) {
  std::string s = text;
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  // The four dashes of the 8-4-4-4-12 grouping must sit exactly at these positions, braced or not.
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  std::string hex;
  for (char c : s)
    if (c != '-') hex.push_back(c);
  uint8_t raw[16];
  for (int i = 0; i < 16; ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    raw[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // Data1 (4 bytes), Data2 and Data3 (2 bytes each) are little-endian in memory.
  Guid g;
  // Example: "63610682-5070-…" gives raw 63 61 06 82 70 50, which is stored as 82 06 61 63 70 50;
  // the last eight bytes keep text order.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) g.bytes[i] = raw[order[i]];
  return g;
}

Guid Guid::FromString(const char* text) {
  auto g = Parse(text);
  if (!g) {
    std::fprintf(stderr, "malformed GUID constant %s\n", text);
    std::abort();
  }
  return *g;
}

std::string Guid::ToString() const {
  const auto& b = bytes;
  char out[40];
  // Reads the bytes in the same swapped order as Parse.
  std::snprintf(out, sizeof out, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

}  // namespace zarvex::platform
