/*
 * Gives the firmware and extension keys built into the program a fixed-size fingerprint: the first
 * KeyFingerprint-size bytes of each key's SHA-256 digest.
 */
#include "zarvex/key_fingerprints.h"

#include <openssl/sha.h>

#include <algorithm>

#include "build_keys.h"

namespace zarvex {
namespace {

KeyFingerprint Fingerprint(const uint8_t (&key)[24]) {
  uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(key, sizeof key, digest);
  KeyFingerprint out{};
  // copy_n takes out.size() bytes, so KeyFingerprint must be no longer than the 32-byte digest.
  std::copy_n(digest, out.size(), out.begin());
  return out;
}

}  // namespace

KeyFingerprint FirmwareKeyFingerprint() { return Fingerprint(build_keys::kFirmwareKey); }
KeyFingerprint ExtensionKeyFingerprint() { return Fingerprint(build_keys::kExtensionKey); }

}  // namespace zarvex
