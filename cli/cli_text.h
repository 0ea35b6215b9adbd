// Text helpers of the command line's output.
#pragma once
#include <cstdint>
#include <cstdio>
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

}  // namespace zarvex::cli
