// Inputs that are not images, or only parts of one: every entry point answers a status and
// reads nothing outside the buffer it was handed (the sanitizer build checks the latter, so
// every buffer here is exactly as long as the length passed).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "camera/image/classify_image.h"
#include "camera/image/envelope.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "zarvex/image.h"
#include "camera/image/image_strings.h"
#include "zarvex/image.h"
#include "support/image_builders.h"

namespace zarvex {
namespace {

using test::Bytes;

// Runs every parser and the report on the image and returns Get_information_BIN's status.
Status ParseEverything(const Bytes& image) {
  const uint8_t* p = image.data();
  const size_t n = image.size();
  ClassifyImage(p, n);
  uint32_t u32 = 0;
  uint8_t u8 = 0;
  char letter = 0;
  char text[64];
  GetFWType_FamH(image, &u8, n);
  GetFWType_FamD(image, &letter);
  if (p) {
    GetFWCodeOffset_FamH(p, n, &u32);
    GetFWCodeOffset_FamD(p, n, &u32);
    GetFWCustomSector_FamH(p, n, &u32);
    GetFWCustomSector_FamD(p, n, &u32);
    GetFWPrefixAttrAddr(p, n, &u32);
    GetStringSectorOffset(p, n, &u32);
    for (int kind = 0; kind <= 4; ++kind) {
      GetStringIndexFromBin(p, n, kind, &u8);
      GetStringFromBin(p, n, kind, text, sizeof text);
    }
  }
  ImageIdentity identity{};
  static const uint8_t kNothing = 0;
  const Status s = Get_information_BIN(&identity, p ? p : &kNothing, n);
  ImageReport report;
  EXPECT_EQ(DescribeImage(p ? p : &kNothing, n, &report), status::kOk);
  EXPECT_EQ(report.identityStatus, s);
  return s;
}

std::vector<std::pair<const char*, Bytes>> WholeImages() {
  const auto id = test::SampleIdentity();
  return {
      {"fixed 0xB701", test::PlainB701Image(id).Build()},     {"fixed 0x6781", test::Plain6781Image(id, true).Build()},
      {"boot loader", test::BootLoaderImage(id, true).Build()}, {"header 0x17", test::HeaderImage(0x17, id).Build()},
      {"header 0x26", test::HeaderImage(0x26, id).Build()},     {"5311", test::Model5311Image(id).Build()},
      {"code bank", test::FamDImage('V', id, true).Build()},  {"prefixed", test::FamHPrefixedImage(id).Build()},
      {"code only", test::FamHCodeOnlyImage(id, true).Build()},
  };
}

TEST(BadInput, TruncatedImagesOfEveryFormat) {
  for (const auto& [name, whole] : WholeImages()) {
    for (size_t length : {size_t{1}, size_t{6}, size_t{0x40}, size_t{0x101}, size_t{0x12A}, size_t{0x1001},
                          size_t{0x2004}, size_t{0x4000}, whole.size() / 2, whole.size() - 1}) {
      if (length > whole.size()) continue;
      const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
      const Status s = ParseEverything(cut);
      EXPECT_TRUE(s == status::kOk || s == status::kNoInterface) << name << " cut to " << length << ": " << s;
    }
  }
}

TEST(BadInput, FilesThatAreNoImages) {
  EXPECT_EQ(ParseEverything(Bytes{}), status::kNoInterface);
  EXPECT_EQ(ParseEverything(Bytes(0x20000, 0x00)), status::kNoInterface);
  // Erased flash reads like the 5311 format (its bytes 6..10 are 0xFF): it parses, with the
  // erased values as identity.
  EXPECT_EQ(ParseEverything(Bytes(0x20000, 0xFF)), status::kOk);
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    Bytes noise(std::uniform_int_distribution<size_t>(0, 0x12000)(random));
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    const Status s = ParseEverything(noise);
    EXPECT_TRUE(s == status::kOk || s == status::kNoInterface || s == status::kUnexpected) << s;
  }
}

TEST(BadInput, HugeImagesAreRefusedUnread) {
  // A claimed length of 300 MiB over a one-byte buffer: refused before anything is read or
  // allocated, or the sanitizer build would report it.
  const uint8_t byte = 0;
  ImageIdentity identity{};
  EXPECT_EQ(Get_information_BIN(&identity, &byte, size_t{300} << 20), kImageTooLarge);
  char text[64];
  EXPECT_EQ(GetFWProductString(&byte, size_t{300} << 20, text, sizeof text), kImageTooLarge);
  ImageReport report;
  EXPECT_EQ(DescribeImage(&byte, size_t{300} << 20, &report), kImageTooLarge);
  // The limit itself is accepted.
  const Bytes atLimit(kMaxImageSize, 0x00);
  EXPECT_EQ(Get_information_BIN(&identity, atLimit.data(), atLimit.size()), status::kNoInterface);
}

}  // namespace
}  // namespace zarvex
