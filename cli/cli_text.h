// Text helpers of the command line's output.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace zarvex::cli {

inline std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

// The library's texts are single-byte (Latin-1); JSON and terminals want UTF-8.
inline std::string Latin1ToUtf8(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The other way, for texts given on the command line: none when the text is not UTF-8 or
// holds a character outside Latin-1, which the library's single-byte texts cannot carry.
inline std::optional<std::string> Utf8ToLatin1(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Two-byte forms of U+0080 .. U+00FF only: lead byte 0xC2 or 0xC3.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[++i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    out += static_cast<char>((c & 0x1F) << 6 | (next & 0x3F));
  }
  return out;
}

}  // namespace zarvex::cli
