/*
 * Enciphers and deciphers extension-unit data with AES-192 in CBC mode, a zero IV and the build's
 * extension key. Input is zero-padded to whole blocks, and no other padding is used.
 */
#include "camera/link/extension_cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "build_keys.h"

namespace zarvex::extension_cipher {
namespace {

std::vector<uint8_t> ZeroPadded(std::span<const uint8_t> data) {
  std::vector<uint8_t> padded(data.begin(), data.end());
  // Rounds the length up to a multiple of kBlock: 0 stays 0, and 1 to kBlock become kBlock.
  padded.resize((data.size() + kBlock - 1) / kBlock * kBlock, 0);
  return padded;
}

}  // namespace

std::optional<std::vector<uint8_t>> Aes192CbcZeroIv(const uint8_t (&key)[kKeySize], std::span<const uint8_t> in,
                                                    bool encipher) {
  // The upper limit keeps both the input length and the output count within the int that EVP
  // takes.
  if (in.size() % kBlock != 0 || in.size() > static_cast<size_t>(INT32_MAX) - kBlock) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  const uint8_t iv[kBlock] = {};
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_192_cbc(), nullptr, key, iv, encipher ? 1 : 0) != 1)
    return std::nullopt;
  // With padding off, the final step adds no bytes, and a deciphered result keeps the zero bytes
  // that padding added.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::vector<uint8_t> out(in.size() + kBlock);
  int produced = 0;
  int tail = 0;
  // An empty input skips the update and gives an empty result.
  if (!in.empty() &&
      EVP_CipherUpdate(ctx.get(), out.data(), &produced, in.data(), static_cast<int>(in.size())) != 1)
    return std::nullopt;
  if (EVP_CipherFinal_ex(ctx.get(), out.data() + produced, &tail) != 1) return std::nullopt;
  out.resize(static_cast<size_t>(produced + tail));
  return out;
}

std::optional<std::vector<uint8_t>> Seal(const std::string& text) {
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return Aes192CbcZeroIv(build_keys::kExtensionKey, ZeroPadded(bytes), true);
}

std::optional<std::vector<uint8_t>> Open(std::span<const uint8_t> sealed) {
  // Ciphertext that ends in a partial block is zero-padded too, not refused.
  return Aes192CbcZeroIv(build_keys::kExtensionKey, ZeroPadded(sealed), false);
}

}  // namespace zarvex::extension_cipher
