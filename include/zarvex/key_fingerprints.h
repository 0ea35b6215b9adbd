// Fingerprints of the build's keys: the first 8 bytes of each key's SHA-256. They tell a
// support engineer which key an envelope or an extension file needs without revealing it.
#pragma once
#include <array>
#include <cstdint>

namespace zarvex {

using KeyFingerprint = std::array<uint8_t, 8>;

KeyFingerprint FirmwareKeyFingerprint();   // the key of the image envelope
KeyFingerprint ExtensionKeyFingerprint();  // the key of sealed extension files

}  // namespace zarvex
