/*
 * Runs AES-192-CBC with an all-zero initial vector through an OpenSSL EVP context, with padding
 * turned off. The data is fed in bounded chunks, and the context carries the CBC chain from one
 * chunk to the next.
 */
#include "camera/base/block_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace zarvex {

bool Aes192CbcZeroIv(const uint8_t (&key)[kCipherKeySize], bool encipher, const uint8_t* in, uint8_t* out,
                     size_t length) {
  // A partial block is refused before any cipher work; zero length succeeds and writes nothing.
  if (length % kCipherBlock != 0) return false;
  if (length == 0) return true;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const uint8_t iv[kCipherBlock] = {};
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_192_cbc(), nullptr, key, iv, encipher ? 1 : 0) != 1) return false;
  // With padding off, the output is exactly as long as the input, and deciphering checks no pad
  // bytes.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The cipher takes int lengths: feed it in bounded pieces (whole blocks each).
  constexpr size_t kChunk = size_t{1} << 30;
  for (size_t done = 0; done < length;) {
    const size_t piece = std::min(kChunk, length - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(piece)) != 1) return false;
    done += piece;
  }
  return true;
}

}  // namespace zarvex
