/*
 * Turns setting text into a number one digit at a time and records which of the lowest four digits
 * were '#' wildcards.
 */
#include "app/settings/hex_text.h"

#include <cctype>

namespace zarvex::app {
namespace {

int HexDigit(char c) {
  // Lowercase letters are not handled here because ReadHexText upper-cases the text first.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

HexText ReadHexText(const std::string& text, bool allowWildcards) {
  std::string upper;
  for (char c : text) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // This is a prefix test: "0X" is skipped only at the very start.
  size_t i = upper.rfind("0X", 0) == 0 ? 2 : 0;
  std::string run;
  for (; i < upper.size(); ++i) {
    char c = upper[i];
    if (HexDigit(c) < 0 && !(allowWildcards && c == '#')) break;
    run.push_back(c);
  }
  HexText hex;
  hex.digits = run.size();
  for (size_t k = 0; k < run.size(); ++k) {
    char c = run[k];
    hex.value = (hex.value << 4) | static_cast<uint32_t>(c == '#' ? 0xF : HexDigit(c));
    size_t fromRight = run.size() - 1 - k;
    // With wildcards, "0x1#A9" reads 0x1FA9 and sets mask bit 8, giving 0x0100. Without wildcards,
    // reading stops at '#' and the value is 1.
    if (c == '#' && fromRight < 4) hex.wildcards |= static_cast<uint16_t>(1u << (4 * fromRight));
  }
  return hex;
}

}  // namespace zarvex::app
