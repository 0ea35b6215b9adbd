// The firmware image envelope: an 80-byte header ("encrypt.", payload offset 80, payload
// length, SHA-256 of the payload, 32 bytes of 0xFF) followed by the image, the whole
// enciphered with AES-192-CBC (zero IV) under the build's firmware key. Lengths are processed
// in whole 16-byte blocks; the bytes after a partial last block are the buffer's 0xFF fill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera/image/image_view.h"
#include "zarvex/status.h"

namespace zarvex {

namespace envelope {
inline constexpr size_t kHeaderSize = 80;
inline constexpr size_t kOpenPadding = 4096;  // an opened copy is the input plus this much 0xFF
inline constexpr size_t kSealPadding = 336;   // a sealed buffer is the input plus this much
inline constexpr size_t kTagSearchLimit = 256;
}  // namespace envelope

// The first position 0..255 at which the seven bytes "encrypt" stand, or -1.
int FindEnvelopeTag(ImageView bytes);

// Opens an envelope. *out is replaced by size + 4096 bytes of 0xFF holding either the
// deciphered envelope (status 0: digest matched; 0x8000FFFF: digest did not match, or the
// header is inconsistent) or a plain copy of the image (0x80004001: no envelope). Null image
// or out: 0x80070057. Sizes above kMaxImageSize: kImageTooLarge, nothing allocated.
Status FWDecryption(const uint8_t* image, size_t size, std::vector<uint8_t>* out);

// Seals an image: *out becomes size + 336 bytes whose first *size are the enciphered
// envelope. *size grows by 80, plus the 0xFF fill (0..15 bytes) that completes the last cipher
// block of an image whose length is not a multiple of 16; the digest covers that fill.
// Null arguments: 0x80070057.
Status FWEncryption(const uint8_t* image, size_t* size, std::vector<uint8_t>* out);

// An image as the parsers see it: the opened copy and where its payload lies in it.
struct OpenedImage {
  std::vector<uint8_t> buffer;
  size_t payloadOffset = 0;
  size_t payloadLength = 0;
  bool enveloped = false;

  ImageView Payload() const { return ImageView{buffer.data() + payloadOffset, payloadLength}; }
};

// FWDecryption plus the payload choice every reader makes: 0 for a plain image (the whole
// copy) or a valid envelope (the bytes after its header); any other status is
// FWDecryption's failure and *out is left empty.
Status OpenImage(const uint8_t* image, size_t size, OpenedImage* out);

}  // namespace zarvex
