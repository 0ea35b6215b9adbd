/*
 * Builds the byte records for descriptor strings. Every builder first gets the UTF-16LE units from
 * Utf16Le and then puts its own header bytes in front of them.
 */
#include "camera/base/string_records.h"

#include <algorithm>

namespace zarvex::string_record {

std::vector<uint8_t> Utf16Le(std::string_view text, bool glitch, size_t padTo) {
  std::vector<uint8_t> out;
  // The reserve covers the text or the padding, whichever is longer, plus one more unit for the
  // glitch character.
  out.reserve(2 * (std::max(text.size(), padTo) + 1));
  if (glitch) out.insert(out.end(), {static_cast<uint8_t>(kGlitch), static_cast<uint8_t>(kGlitch >> 8)});
  // Each byte becomes a low byte with a zero high byte; a Latin-1 0xE9 becomes E9 00.
  for (char c : text) out.insert(out.end(), {static_cast<uint8_t>(c), 0x00});
  // Padding counts text characters only, so a padTo at or below the text length adds nothing.
  for (size_t n = text.size(); n < padTo; ++n) out.insert(out.end(), {0x00, 0x00});
  return out;
}

std::vector<uint8_t> BareDescriptor(std::string_view text, bool glitch) {
  const std::vector<uint8_t> units = Utf16Le(text, glitch);
  // L counts itself, the type byte and the units; "AB" with the glitch gives 08 03 07 00 41 00 42
  // 00.
  std::vector<uint8_t> out{static_cast<uint8_t>(2 + units.size()), kStringDescriptorType};
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

std::vector<uint8_t> LengthPrefixed(std::string_view text, bool glitch, size_t padTo) {
  const std::vector<uint8_t> units = Utf16Le(text, glitch, padTo);
  // L covers the padded units, so padding enlarges the descriptor's stated length.
  const auto length = static_cast<uint8_t>(2 + units.size());
  std::vector<uint8_t> out{0x00, length, length, kStringDescriptorType};
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

std::vector<uint8_t> SNRecord(std::string_view text) {
  const size_t chars = text.size();
  // "1234" gives length (4 + 1) x 2 = 10, and the first byte, chars >> 8, is 0 for any text under
  // 256 characters; SN records never get the glitch or padding.
  const auto length = static_cast<uint8_t>((chars + 1) * 2);
  std::vector<uint8_t> out{static_cast<uint8_t>(chars >> 8), length, length, kStringDescriptorType};
  const std::vector<uint8_t> units = Utf16Le(text, false);
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

}  // namespace zarvex::string_record
