// The records descriptor strings travel in, in images and in flash alike: the length-prefixed
// record (0x00, L, then the USB string descriptor L, 0x03, UTF-16LE text), the bare USB string
// descriptor, and the module serial-number record. Built here once for the image patches and
// the device writers. Texts are single-byte (Latin-1) and convert character for character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "zarvex/image.h"

namespace zarvex::string_record {

// The USB strings hold at most kMaxChars characters; the SN record at most kSNMaxChars, the
// most whose length, (characters + 1) x 2, still fits its one length byte.
inline constexpr size_t kMaxChars = kImageTextMaxChars;
inline constexpr size_t kSNMaxChars = kImageSNMaxChars;

// The character the glitch setting puts in front of a USB string.
inline constexpr uint16_t kGlitch = 0x0007;

inline constexpr uint8_t kStringDescriptorType = 0x03;

// L of a USB string descriptor of that many characters (with the glitch character if set).
inline size_t DescriptorLength(size_t chars, bool glitch) { return 2 + 2 * chars + (glitch ? 2 : 0); }

// A bare descriptor of the code-bank and prefixed layouts has a 64-byte slot of its own.
inline constexpr size_t kBareSlot = 0x40;

// Whether a text's record fits `room` bytes: the bare descriptor, or the length-prefixed record
// (two bytes more). Nothing may be written for a text that does not fit.
inline bool BareFits(size_t chars, bool glitch, size_t room) { return DescriptorLength(chars, glitch) <= room; }
inline bool LengthPrefixedFits(size_t chars, bool glitch, size_t room) {
  return 2 + DescriptorLength(chars, glitch) <= room;
}
// Whether an SN's record length, (characters + 1) x 2, still fits its one length byte.
inline bool SNFits(size_t chars) { return chars <= kSNMaxChars; }

// The UTF-16LE bytes of text: the glitch character first when set, then each character, then
// U+0000 up to padTo characters of text (the glitch not counted).
std::vector<uint8_t> Utf16Le(std::string_view text, bool glitch, size_t padTo = 0);

// L, 0x03, UTF-16LE text.
std::vector<uint8_t> BareDescriptor(std::string_view text, bool glitch);

// 0x00, L, L, 0x03, UTF-16LE text; padTo as Utf16Le.
std::vector<uint8_t> LengthPrefixed(std::string_view text, bool glitch, size_t padTo = 0);

// characters >> 8, (characters + 1) x 2 twice, 0x03, UTF-16LE text. The text must hold at most
// kSNMaxChars characters.
std::vector<uint8_t> SNRecord(std::string_view text);

}  // namespace zarvex::string_record
