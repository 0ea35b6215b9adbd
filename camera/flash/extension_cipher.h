// Sealing of extension flash files: AES-192 in CBC mode with an all-zero initial vector under
// the build's extension key, no padding scheme; the text is padded with zero bytes to whole
// 16-byte blocks. Seal is public (zarvex/flash_part.h).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zarvex/flash_part.h"

namespace zarvex::extension_cipher {

inline constexpr size_t kBlock = 16;
inline constexpr size_t kKeySize = 24;

// AES-192-CBC with an all-zero initial vector and no padding scheme over whole blocks (a
// partial input answers nothing). Any block cipher use of the library with this shape can share it.
std::optional<std::vector<uint8_t>> Aes192CbcZeroIv(const uint8_t (&key)[kKeySize], std::span<const uint8_t> in,
                                                    bool encipher);

// Deciphers a sealed file's bytes; a length that is not a whole number of blocks is first
// rounded up with zero bytes, as the reader of these files always has.
std::optional<std::vector<uint8_t>> Open(std::span<const uint8_t> sealed);

}  // namespace zarvex::extension_cipher
