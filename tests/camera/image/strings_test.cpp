// String sectors, string indexes and the text reader's limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "camera/image/envelope.h"
#include "camera/image/image_strings.h"
#include "support/image_builders.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::ImageBuilder;

// One identity feeds every image below, so each expected string is compared against the serial or
// product field it was built from.
const test::Identity kId = test::SampleIdentity();

TEST(ImageStrings, StringSectorOffsetPerFormat) {
  // This header image starts out like the "header 0x1A" case, which yields 0x1000. Writing 0x1040
  // at header +0x22 leaves a value that is not a multiple of 0x1000, and the lookup then refuses
  // it with kNothingToDo.
  ImageBuilder unaligned = test::HeaderImage(0x1A, kId);
  unaligned.Be16(test::kHeaderH + 0x22, 0x1040);
  const struct {
    const char* name;
    Bytes image;
    Status status;
    uint32_t offset;
  } cases[] = {
      {"fixed at 0xB701", test::PlainB701Image(kId).Build(), status::kOk, 0xB7E0},
      {"fixed at 0x6781", test::Plain6781Image(kId, false).Build(), status::kOk, 0x7830},
      {"header 0x1A", test::HeaderImage(0x1A, kId).Build(), status::kOk, 0x1000},
      {"header 0x16", test::HeaderImage(0x16, kId).Build(), status::kOk, 0x1000},
      {"header 0x26", test::HeaderImage(0x26, kId).Build(), status::kOk, 0x1000},
      {"header, not 4 KB aligned", unaligned.Build(), status::kNothingToDo, 0},
      {"boot loader", test::BootLoaderImage(kId, true).Build(), status::kNothingToDo, 0},
      {"code bank", test::FamDImage('V', kId, true).Build(), status::kOk, 0xA000},
      {"code bank without sector", test::FamDImage('S', kId, false).Build(), status::kNotImplemented, 0},
      {"code only", test::FamHCodeOnlyImage(kId, false).Build(), status::kOk, 0x1000},
      {"18 KB format", test::It18KImage(kId).Build(), status::kNothingToDo, 0},
      {"unknown", Bytes(0x1000, 0), status::kUnexpected, 0},
  };
  for (const auto& c : cases) {
    // Seeding 0x55 shows that the function writes the offset in every case, including the 0 that
    // it stores with each non-success status.
    uint32_t offset = 0x55;
    EXPECT_EQ(GetStringSectorOffset(c.image.data(), c.image.size(), &offset), c.status) << c.name;
    EXPECT_EQ(offset, c.offset) << c.name;
  }
}

TEST(ImageStrings, IndexLookup) {
  ImageBuilder swapped = test::HeaderImage(0x1B, kId);
  // The descriptor's indexes decide which record a kind reads.
  swapped.Put(test::kHeaderRecordT + 16, {3, 2, 1});
  char text[64];
  // The three bytes at record +16 are read as one index per kind, kind 1 first. Kind 1 now takes
  // index 3, which is the record that kind 3 returns in TextLimits, so the serial comes back.
  ASSERT_EQ(GetStringFromBin(swapped.bytes().data(), swapped.bytes().size(), 1, text, sizeof text), status::kOk);
  EXPECT_STREQ(text, kId.serial.c_str());

  // Seeded like the offset above. After kNothingToDo the index reads 0, which shows it was
  // overwritten.
  uint8_t index = 0x55;
  const Bytes bootLoader = test::BootLoaderImage(kId, false).Build();
  EXPECT_EQ(GetStringIndexFromBin(bootLoader.data(), bootLoader.size(), 3, &index), status::kOk);
  EXPECT_EQ(index, 3);
  const Bytes it = test::It18KImage(kId).Build();
  // The 18 KB format holds no index, so the call answers kNothingToDo rather than an error,
  // matching its sector lookup.
  EXPECT_EQ(GetStringIndexFromBin(it.data(), it.size(), 1, &index), status::kNothingToDo);
  EXPECT_EQ(index, 0);
  const Bytes unknown(0x1000, 0);
  EXPECT_EQ(GetStringIndexFromBin(unknown.data(), unknown.size(), 1, &index), status::kUnexpected);
  // Kind 4 is refused as kUnexpected here, while the text reader refuses the same kind with
  // kNoInterface.
  EXPECT_EQ(GetStringIndexFromBin(bootLoader.data(), bootLoader.size(), 4, &index), status::kUnexpected);
}

TEST(ImageStrings, ReaderFailures) {
  // Starts non-empty so that the later check can show a failed read empties the output.
  char text[64] = "stale";
  auto read = [&](const Bytes& image, int kind) { return GetStringFromBin(image.data(), image.size(), kind, text, sizeof text); };
  const Bytes header = test::HeaderImage(0x17, kId).Build();
  // Kinds 0 and 4 fall outside the 1 to 3 that the other tests read, and both answer kNoInterface.
  EXPECT_EQ(read(header, 0), status::kNoInterface);
  EXPECT_EQ(read(header, 4), status::kNoInterface);

  ImageBuilder noIndex = test::HeaderImage(0x17, kId);
  noIndex.Byte(test::kHeaderRecordT + 16, 0);
  // A zero index for kind 1 means kind 1 has no string. The status is kNotImplemented and the
  // output is cleared to an empty string.
  EXPECT_EQ(read(noIndex.Build(), 1), status::kNotImplemented);
  EXPECT_STREQ(text, "");

  ImageBuilder shortRecord = test::HeaderImage(0x17, kId);
  // Changing only the byte at string sector +1 to 1 turns the same kind-1 read into kOutOfMemory.
  shortRecord.Byte(test::kHeaderStringSector + 1, 1);
  EXPECT_EQ(read(shortRecord.Build(), 1), status::kOutOfMemory);

  // Boot-loader images carry strings only with their table.
  EXPECT_EQ(read(test::BootLoaderImage(kId, false).Build(), 1), status::kNotImplemented);

  // A prefixed-format custom sector that is found nowhere holds no strings, even though the
  // sector lookup itself answers success.
  ImageBuilder noMarker = test::FamHCodeOnlyImage(kId, false);
  // The first test puts this format's sector at 0x1000. Overwriting its start is enough to leave
  // the image with no strings.
  noMarker.Text(0x1000, "KRIX");
  EXPECT_EQ(read(noMarker.Build(), 1), status::kNotImplemented);
}

TEST(ImageStrings, TextLimits) {
  test::Identity id = kId;
  // 40 characters, eight more than the reader returns.
  id.serial = std::string(40, 'M');
  // 0xE9 is a Latin-1 byte, which is expected back unchanged.
  id.product = "Caf\xE9";
  ImageBuilder b = test::HeaderImage(0x1A, id);
  // The product record starts at sector +0x40 and its text at +4. The +2 reaches its second
  // character, so characters are two bytes wide, and either byte order of 0x3A, 0x26 exceeds 0xFF
  // and prints as '?'.
  b.Put(test::kHeaderStringSector + 0x40 + 4 + 2, {0x3A, 0x26});  // a character outside Latin-1
  const Bytes image = b.Build();

  char text[64];
  ASSERT_EQ(GetStringFromBin(image.data(), image.size(), 3, text, sizeof text), status::kOk);
  EXPECT_EQ(std::string(text), std::string(32, 'M'));  // at most the 32 characters a string may hold
  ASSERT_EQ(GetStringFromBin(image.data(), image.size(), 2, text, sizeof text), status::kOk);
  EXPECT_STREQ(text, "C?f\xE9");

  // A small output is cut to fit with its terminator (exactly 8 bytes on the heap).
  auto small = std::make_unique<char[]>(8);
  // 8 bytes hold 7 characters and the terminator, so the 32-character serial is cut to seven M's.
  ASSERT_EQ(GetStringFromBin(image.data(), image.size(), 3, small.get(), 8), status::kOk);
  EXPECT_STREQ(small.get(), "MMMMMMM");
}

TEST(ImageStrings, EnvelopeIsOpenedFirst) {
  const Bytes plain = test::FamDImage('S', kId, true).Build();
  size_t size = plain.size();
  Bytes sealed;
  // size is passed by pointer and holds the sealed length afterwards, which the calls below then
  // use.
  ASSERT_EQ(FWEncryption(plain.data(), &size, &sealed), status::kOk);
  char text[64];
  ASSERT_EQ(GetFWProductString(sealed.data(), size, text, sizeof text), status::kOk);
  EXPECT_STREQ(text, kId.product.c_str());
  // Flipping one bit of the last sealed byte makes opening the envelope fail, and the serial read
  // reports kUnexpected.
  sealed[size - 1] ^= 1;
  EXPECT_EQ(GetFWSerialNumberString(sealed.data(), size, text, sizeof text), status::kUnexpected);
  EXPECT_EQ(GetFWManufacturerString(nullptr, size, text, sizeof text), status::kInvalidArg);
}

}  // namespace
}  // namespace zarvex
