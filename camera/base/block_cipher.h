// The library's one block routine: AES-192 in CBC mode with an all-zero initial vector and no
// padding scheme, over whole 16-byte blocks. The firmware envelope and the extension flash
// files both use it, each under its own build-time key.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zarvex {

inline constexpr size_t kCipherBlock = 16;
inline constexpr size_t kCipherKeySize = 24;

// Enciphers or deciphers `length` bytes (a whole number of blocks) from `in` to `out`; the two
// may be the same buffer. False when the length is not whole blocks or the cipher fails.
bool Aes192CbcZeroIv(const uint8_t (&key)[kCipherKeySize], bool encipher, const uint8_t* in, uint8_t* out,
                     size_t length);

}  // namespace zarvex
