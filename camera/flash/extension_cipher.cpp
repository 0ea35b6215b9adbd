/*
 * Wraps the library's AES-192-CBC primitive for extension files under the build's extension key.
 * Seal and Open both zero-pad their input to whole 16-byte blocks first, so callers need not pass
 * block-sized lengths. The output is as long as the padded input, or nothing when the primitive
 * fails.
 */
#include "camera/flash/extension_cipher.h"

#include <climits>
#include <cstdint>
#include <memory>

#include "build_keys.h"
#include "camera/base/block_cipher.h"

namespace zarvex::extension_cipher {
namespace {

std::vector<uint8_t> ZeroPadded(std::span<const uint8_t> data) {
  std::vector<uint8_t> padded(data.begin(), data.end());
  // Rounds up to the next multiple of 16: 20 bytes become 32, 32 stay 32, and 0 stays 0.
  padded.resize((data.size() + kBlock - 1) / kBlock * kBlock, 0);
  return padded;
}

}  // namespace

std::optional<std::vector<uint8_t>> Aes192CbcZeroIv(const uint8_t (&key)[kKeySize], std::span<const uint8_t> in,
                                                    bool encipher) {
  std::vector<uint8_t> out(in.size());
  if (!zarvex::Aes192CbcZeroIv(key, encipher, in.data(), out.data(), in.size())) return std::nullopt;
  return out;
}

std::optional<std::vector<uint8_t>> Seal(const std::string& text) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return Aes192CbcZeroIv(build_keys::kExtensionKey, ZeroPadded(bytes), true);
}

std::optional<std::vector<uint8_t>> Open(std::span<const uint8_t> sealed) {
  return Aes192CbcZeroIv(build_keys::kExtensionKey, ZeroPadded(sealed), false);
}

}  // namespace zarvex::extension_cipher
