// The envelope: its wire form under the build's key, round trips, damaged digests and
// inputs that are not envelopes at all.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

#include "build_keys.h"
#include "camera/image/envelope.h"
#include "support/log_capture.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

Bytes Seal(const Bytes& image) {
  size_t size = image.size();
  Bytes sealed;
  EXPECT_EQ(FWEncryption(image.data(), &size, &sealed), status::kOk);
  EXPECT_EQ(size, (image.size() + 15) / 16 * 16 + 80);
  sealed.resize(size);
  return sealed;
}

// Deciphers whole blocks independently of the library: AES-192-CBC, zero IV, build key.
Bytes Decipher(const Bytes& sealed) {
  Bytes plain(sealed.size() + 16);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const uint8_t iv[16] = {};
  EVP_DecryptInit_ex(ctx.get(), EVP_aes_192_cbc(), nullptr, build_keys::kFirmwareKey, iv);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  int n = 0;
  EVP_DecryptUpdate(ctx.get(), plain.data(), &n, sealed.data(), static_cast<int>(sealed.size() / 16 * 16));
  plain.resize(static_cast<size_t>(n));
  return plain;
}

TEST(Envelope, SealedFormIsTheEncipheredHeaderAndImage) {
  const Bytes image = Pattern(0x1000);
  const Bytes plain = Decipher(Seal(image));
  ASSERT_EQ(plain.size(), 0x1050u);
  EXPECT_EQ(std::memcmp(plain.data(), "encrypt.\0\0\0\x50\0\0\x10\0", 16), 0);
  uint8_t digest[32];
  unsigned int len = 0;
  EVP_Digest(image.data(), image.size(), digest, &len, EVP_sha256(), nullptr);
  EXPECT_EQ(std::memcmp(plain.data() + 16, digest, 32), 0);
  EXPECT_EQ(Bytes(plain.begin() + 48, plain.begin() + 80), Bytes(32, 0xFF));
  EXPECT_EQ(Bytes(plain.begin() + 80, plain.end()), image);
}

TEST(Envelope, OpensWhatItSeals) {
  // Lengths off the block size come back filled with 0xFF up to it: the stored envelope
  // (exactly the size reported) must still open.
  for (size_t size : {size_t{0x2000}, size_t{1001}, size_t{1}}) {
    const Bytes original = Pattern(size);
    Bytes image = original;
    image.resize((size + 15) / 16 * 16, 0xFF);
    const Bytes sealed = Seal(original);
    EXPECT_EQ(FindEnvelopeTag(sealed), -1) << "the header must not be readable";
    Bytes out{1, 2, 3};
    ASSERT_EQ(FWDecryption(sealed.data(), sealed.size(), &out), status::kOk) << size;
    ASSERT_EQ(out.size(), sealed.size() + 4096);
    EXPECT_EQ(Bytes(out.begin() + 80, out.begin() + 80 + static_cast<long>(image.size())), image) << size;

    OpenedImage opened;
    ASSERT_EQ(OpenImage(sealed.data(), sealed.size(), &opened), status::kOk);
    EXPECT_TRUE(opened.enveloped);
    EXPECT_EQ(Bytes(opened.Payload().data(), opened.Payload().data() + opened.Payload().size()), image);
  }
}

TEST(Envelope, PlainImageIsCopiedAndPadded) {
  const Bytes image = Pattern(1000);
  Bytes out;
  ASSERT_EQ(FWDecryption(image.data(), image.size(), &out), status::kNotImplemented);
  ASSERT_EQ(out.size(), 1000u + 4096u);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 1000), image);
  EXPECT_EQ(Bytes(out.begin() + 1000, out.end()), Bytes(4096, 0xFF));

  OpenedImage opened;
  ASSERT_EQ(OpenImage(image.data(), image.size(), &opened), status::kOk);
  EXPECT_FALSE(opened.enveloped);
  EXPECT_EQ(opened.Payload().size(), 1000u);
}

TEST(Envelope, DamagedEnvelopesAreRefused) {
  Bytes sealed = Seal(Pattern(0x2000));
  sealed[sealed.size() - 5] ^= 0x01;  // one bit of the last block: the payload's digest changes
  Bytes out;
  test::LogCapture log;
  EXPECT_EQ(FWDecryption(sealed.data(), sealed.size(), &out), status::kUnexpected);
  EXPECT_EQ(log.Count("[ERR] Invalid FW hash\n"), 1u);
  OpenedImage opened;
  EXPECT_EQ(OpenImage(sealed.data(), sealed.size(), &opened), status::kUnexpected);
  EXPECT_TRUE(opened.buffer.empty());

  // A plain image that happens to hold the tag is checked as an envelope and fails.
  Bytes tagged = Pattern(0x800);
  std::memcpy(&tagged[0x20], "encrypt.", 8);
  EXPECT_EQ(FWDecryption(tagged.data(), tagged.size(), &out), status::kUnexpected);

  // A payload offset past the image, or an envelope shorter than its header, is damaged
  // rather than a digest over bytes that are not there.
  Bytes farOffset = tagged;
  std::memcpy(&farOffset[0x28], "\xFF\xFF\xFF\xF0", 4);
  EXPECT_EQ(FWDecryption(farOffset.data(), farOffset.size(), &out), status::kUnexpected);
  // The digest of nothing, at an offset equal to the size: a valid digest, but no header room.
  Bytes tiny(48, 0);
  std::memcpy(tiny.data(), "encrypt.\0\0\0\x30", 12);
  const uint8_t emptyDigest[] = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4,
                                 0xc8, 0x99, 0x6f, 0xb9, 0x24, 0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b,
                                 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
  std::memcpy(&tiny[16], emptyDigest, 32);
  EXPECT_EQ(FWDecryption(tiny.data(), tiny.size(), &out), status::kUnexpected);
}

TEST(Envelope, RefusesNullAndOversizedInput) {
  Bytes out;
  size_t size = 10;
  const uint8_t byte = 0;
  test::LogCapture log;
  EXPECT_EQ(FWDecryption(nullptr, 10, &out), status::kInvalidArg);
  EXPECT_EQ(FWDecryption(&byte, 1, nullptr), status::kInvalidArg);
  EXPECT_EQ(FWEncryption(nullptr, &size, &out), status::kInvalidArg);
  EXPECT_EQ(FWEncryption(&byte, nullptr, &out), status::kInvalidArg);
  EXPECT_EQ(log.Count("[ERR] Parameter is NULL\r\n"), 4u);
  // A claimed size of 300 MiB is refused before a byte of it is read or allocated.
  size = size_t{300} << 20;
  EXPECT_EQ(FWDecryption(&byte, size, &out), kImageTooLarge);
  EXPECT_EQ(FWEncryption(&byte, &size, &out), kImageTooLarge);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace zarvex
