/*
 * Compares a camera's flash prefix with an image's after masking the per-camera fields in copies
 * of both, so the caller's buffers stay untouched. Set writes a run of bytes and drops any that
 * fall outside the 100-byte prefix. Normalise fills the same header and per-slot fields in both
 * copies. The slot count always comes from the camera's copy.
 */
#include "app/operations/flash_prefix.h"

#include <array>
#include <cstring>

namespace zarvex::app {
namespace {

constexpr uint16_t kSignature = 0x2895;
constexpr int kSlotCountByte = 6;
constexpr int kSlotBytes = 44;
using Prefix = std::array<uint8_t, kFlashPrefixBytes>;

// Bytes outside 0..99 are skipped, so a slot whose fields run past the prefix is masked only in
// part: slot 2 has base 88, so its fields at 100 and later are all dropped.
void Set(Prefix& p, int at, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (at >= 0 && at < kFlashPrefixBytes) p[static_cast<size_t>(at)] = b;
    ++at;
  }
}

void Normalise(Prefix& p, int slots) {
  Set(p, 2, {0xFF, 0, 0, 0});
  Set(p, 7, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  for (int slot = 0; slot < slots; ++slot) {
    const int base = slot * kSlotBytes;
    Set(p, base + 12, {0xFF, 0, 0, 0});
    Set(p, base + 20, {0xFF, 0, 0, 0});
    // Bytes base+24 through base+55, 32 in all, become 0xFF; for slot 1 that is 68..99.
    for (int i = 24; i <= 55; ++i) Set(p, base + i, {0xFF});
  }
}

}  // namespace

bool FlashPrefixesMatch(const uint8_t* cameraPrefix, const uint8_t* imagePrefix) {
  // The signature is little-endian: byte 0 holds 0x95 and byte 1 holds 0x28.
  auto signed_ = [](const uint8_t* p) { return (p[0] | p[1] << 8) == kSignature; };
  // If either copy lacks the signature, the prefixes are reported as matching, so nothing is
  // compared.
  if (!signed_(cameraPrefix) || !signed_(imagePrefix)) return true;
  // Slots past the 100 bytes would lie outside both copies: a count of up to 255 is clipped.
  const int slots = cameraPrefix[kSlotCountByte] == 0xFF ? 2 : cameraPrefix[kSlotCountByte];
  Prefix a, b;
  std::memcpy(a.data(), cameraPrefix, a.size());
  std::memcpy(b.data(), imagePrefix, b.size());
  Normalise(a, slots);
  Normalise(b, slots);
  return a == b;
}

}  // namespace zarvex::app
