#include "camera/image/envelope.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "build_keys.h"
#include "camera/base/block_cipher.h"
#include "camera/base/byte_order.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

constexpr std::string_view kTag = "encrypt";
constexpr std::string_view kHeaderText = "encrypt.";
constexpr size_t kBlock = 16;
constexpr size_t kDigestSize = SHA256_DIGEST_LENGTH;

size_t WholeBlocks(size_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

void Sha256(const uint8_t* data, size_t size, uint8_t digest[kDigestSize]) {
  unsigned int len = 0;
  EVP_Digest(data, size, digest, &len, EVP_sha256(), nullptr);
}

// The firmware key's cipher over whole blocks; both ranges must hold WholeBlocks(size) bytes.
bool Cipher(bool encrypt, const uint8_t* in, uint8_t* out, size_t size) {
  return Aes192CbcZeroIv(build_keys::kFirmwareKey, encrypt, in, out, WholeBlocks(size));
}

}  // namespace

int FindEnvelopeTag(ImageView bytes) {
  for (size_t i = 0; i < envelope::kTagSearchLimit; ++i) {
    if (bytes.Matches(static_cast<ImageView::Pos>(i), kTag)) return static_cast<int>(i);
  }
  return -1;
}

Status FWDecryption(const uint8_t* image, size_t size, std::vector<uint8_t>* out) {
  LOG_IN("MyCoreExtBase::FWDecryption");
  if (!image || !out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (size > kMaxImageSize) {
    LOG_ERR("Image of %zu bytes is above the limit of %zu\r\n", size, kMaxImageSize);
    return kImageTooLarge;
  }
  // The copy carries the 0xFF fill that a partial last block reads.
  out->assign(size + envelope::kOpenPadding, 0xFF);
  std::memcpy(out->data(), image, size);

  int tag = FindEnvelopeTag(ImageView{image, size});
  if (tag < 0) {
    const std::vector<uint8_t> enciphered(out->begin(), out->begin() + static_cast<std::ptrdiff_t>(WholeBlocks(size)));
    if (!Cipher(false, enciphered.data(), out->data(), size)) {
      LOG_ERR("Firmware envelope cipher failed\r\n");
      return status::kFail;
    }
    tag = FindEnvelopeTag(ImageView{out->data(), size});
    if (tag < 0) {
      std::memcpy(out->data(), image, size);
      std::fill(out->begin() + static_cast<std::ptrdiff_t>(size), out->end(), 0xFF);
      LOG_OUT("MyCoreExtBase::FWDecryption");
      return status::kNotImplemented;
    }
  }

  const ImageView opened{out->data(), size};
  const uint32_t payloadOffset = opened.Be32(tag + 8);
  Status result = status::kOk;
  // An offset past the image (or an envelope shorter than its header) cannot be a payload:
  // the digest would be taken over bytes that are not there.
  if (payloadOffset > size || size < envelope::kHeaderSize) {
    LOG_ERR("Invalid FW hash\n");
    result = status::kUnexpected;
  } else {
    uint8_t digest[kDigestSize];
    Sha256(out->data() + payloadOffset, size - payloadOffset, digest);
    uint8_t stored[kDigestSize];
    opened.CopyOut(tag + 16, stored, kDigestSize);
    if (std::memcmp(digest, stored, kDigestSize) != 0) {
      LOG_ERR("Invalid FW hash\n");
      result = status::kUnexpected;
    }
  }
  LOG_OUT("MyCoreExtBase::FWDecryption");
  return result;
}

Status FWEncryption(const uint8_t* image, size_t* size, std::vector<uint8_t>* out) {
  LOG_IN("MyCoreExtBase::FWEncryption");
  if (!image || !size || !out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  const size_t length = *size;
  if (length > kMaxImageSize) {
    LOG_ERR("Image of %zu bytes is above the limit of %zu\r\n", length, kMaxImageSize);
    return kImageTooLarge;
  }
  // A payload that ends inside a cipher block is filled up to the block's end with 0xFF (the
  // value of erased flash) and the digest covers the fill: otherwise the stored envelope would
  // lack the end of its last block and could never be opened again.
  const size_t payloadLength = WholeBlocks(length);
  std::vector<uint8_t> plain(length + envelope::kSealPadding, 0xFF);
  std::memcpy(plain.data(), kHeaderText.data(), kHeaderText.size());
  PutBigEndian32(plain.data(), 8, static_cast<uint32_t>(envelope::kHeaderSize));
  PutBigEndian32(plain.data(), 12, static_cast<uint32_t>(length));
  std::memcpy(plain.data() + envelope::kHeaderSize, image, length);
  Sha256(plain.data() + envelope::kHeaderSize, payloadLength, &plain[16]);

  std::vector<uint8_t> sealed(length + envelope::kSealPadding, 0xFF);
  if (!Cipher(true, plain.data(), sealed.data(), payloadLength + envelope::kHeaderSize)) {
    LOG_ERR("Firmware envelope cipher failed\r\n");
    return status::kFail;
  }
  *out = std::move(sealed);
  *size = payloadLength + envelope::kHeaderSize;
  LOG_OUT("MyCoreExtBase::FWEncryption");
  return status::kOk;
}

Status OpenImage(const uint8_t* image, size_t size, OpenedImage* out) {
  if (!out) return status::kInvalidArg;
  *out = OpenedImage{};
  Status s = FWDecryption(image, size, &out->buffer);
  if (s == status::kNotImplemented) {
    out->payloadLength = size;
    return status::kOk;
  }
  if (s != status::kOk) {
    out->buffer.clear();
    return s;
  }
  out->enveloped = true;
  out->payloadOffset = envelope::kHeaderSize;
  out->payloadLength = size - envelope::kHeaderSize;
  return status::kOk;
}

}  // namespace zarvex
