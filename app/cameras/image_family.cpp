/*
 * Guesses an image's family from bytes at fixed positions and checks that family against the
 * selected chip. Bytes returns 0xFF for any index past the given length, so every probe is defined
 * on short files. QuickImageFamily tries its patterns in a fixed order, and the first hit wins.
 * ImageSuitsChip pairs that letter with the image's first two bytes to pick a row of kSuits.
 */
#include "app/cameras/image_family.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zarvex::app {
namespace {

class Bytes {
 public:
  Bytes(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  // A probe past the end can only satisfy tests for 0xFF: a 0x1000-byte file never matches the
  // 0x12 tests at 0x6781, 0x8000 or 0xB701.
  uint8_t operator[](size_t at) const { return at < length_ ? bytes_[at] : 0xFF; }
  bool Has(size_t at, uint8_t a, uint8_t b) const { return (*this)[at] == a && (*this)[at + 1] == b; }
  size_t length() const { return length_; }

 private:
  const uint8_t* bytes_;
  size_t length_;
};

// The boot loader's device descriptor with a release above the maker's reference value.
bool HasBootLoaderDescriptor(const Bytes& b) {
  static constexpr std::array<uint8_t, 12> kDescriptor = {0x12, 0x01, 0x00, 0x02, 0xEF, 0x02,
                                                          0x01, 0x40, 0x71, 0x3C, 0x05, 0x53};
  const size_t end = std::min<size_t>(b.length(), 8192);
  // Start offsets stay within the first 8192 bytes and leave room for the 12 matched bytes plus
  // the two release bytes after them.
  for (size_t at = 0; at + kDescriptor.size() + 2 <= end; ++at) {
    bool same = true;
    for (size_t i = 0; same && i < kDescriptor.size(); ++i) same = b[at + i] == kDescriptor[i];
    if (!same) continue;
    // Little-endian: the bytes 0xEF, 0xBE give 0xBEEF, which is above 0xBEEE.
    const size_t release = b[at + 12] | (b[at + 13] << 8);
    if (release > 0xBEEE) return true;
  }
  return false;
}

// The chips an image family suits, by how the image starts; a family without a row suits all.
enum class Start { kAny, k8916, kF9FF, kOther };
struct SuitRow {
  char family;
  Start start;
  const char* chips;
};
constexpr std::array kSuits = {
    SuitRow{'l', Start::kAny, "ok"},   SuitRow{'m', Start::kAny, "ok"},   SuitRow{'d', Start::kAny, "h"},
    SuitRow{'g', Start::kAny, "ko"},   SuitRow{'e', Start::k8916, "i"},   SuitRow{'h', Start::k8916, "j"},
    SuitRow{'i', Start::kF9FF, "m"},   SuitRow{'k', Start::kOther, "n"},  SuitRow{'q', Start::kOther, "q"},
};

}  // namespace

char QuickImageFamily(const uint8_t* bytes, size_t length) {
  const Bytes b(bytes, length);
  if (b.Has(0x100, 0x95, 0x27)) return 'q';
  if (b[0] == 0x89 && b[1] >= 0x19 && b[1] <= 0x1B) {
    if (b.Has(0x3E, 'I', 'T') && length == 0x4800) return 'm';
    return b[1] == 0x19 ? 'l' : b[1] == 0x1A ? 'o' : 'n';
  }
  if (b[0x0B] == '5' && b[0x0C] == '3' && b[0x0D] == '1' && b[0x0E] == '1') return 'j';
  if (b[6] == 0xFF && b[7] == 0xFF && b[8] == 0xFF && b[9] == 0xFF && b[0x0A] == 0xFF) return 'j';
  if (b[0] == 0x89) {
    if (b[1] == 0x16) return b[0x6781] == 0x12 ? 'e' : 'h';
    if (b[1] == 0x17 || b[1] == 0x18) return 'g';
    if (b[1] == 0x26) return 'i';
  }
  if (b[0x8000] == 0x12) return 'c';
  if (b[0xB701] == 0x12) return 'd';
  if (b[0x6781] == 0x12) return 'e';
  if (b.Has(0x100, 'C', 'Y') || (b.Has(0x100, 0, 0) && b.Has(0x7100, 'C', 'Y')) || b.Has(0x100, 'D', 'Z')) return 'k';
  if (HasBootLoaderDescriptor(b)) return 'f';
  return 'r';
}

bool ImageSuitsChip(const uint8_t* bytes, size_t length, char chipCode) {
  const Bytes b(bytes, length);
  const Start start = b.Has(0, 0x89, 0x16) ? Start::k8916 : b.Has(0, 0xF9, 0xFF) ? Start::kF9FF : Start::kOther;
  const char family = QuickImageFamily(bytes, length);
  for (const SuitRow& row : kSuits) {
    // The first row with this family and a fitting start decides. An 'e' image starting 0x89 0x16
    // suits only chip 'i', while an 'e' found by the 0x6781 test on another start matches no row
    // and suits every chip.
    if (row.family != family || (row.start != Start::kAny && row.start != start)) continue;
    return std::string_view(row.chips).find(chipCode) != std::string_view::npos;
  }
  return true;
}

}  // namespace zarvex::app
