// The station's own look at images: the forced flash type, the quick family check that warns
// before a download, and loading an image file.
#include <gtest/gtest.h>

#include "app/cameras/flash_type_override.h"
#include "app/cameras/image_family.h"
#include "app/cameras/loaded_image.h"
#include "station_fixture.h"
#include "support/image_builders.h"

namespace zarvex::app {
namespace {

TEST(ForcedFlashTypeTest, LowDigitChoosesTheFamilyAndTheNextOneThePart) {
  struct Case {
    uint32_t setting;
    std::optional<uint8_t> type;
  };
  // A low digit of 0 or 8, or 0xF, forces nothing, and 0x10 forces nothing because its low digit
  // is 0. For example, 0x12 takes family 2 with part 1, giving 0x3D, one past 0x02's 0x3C; 0x94
  // takes family 4 with part 9, giving 0x41.
  for (const Case& c : {Case{0x0, std::nullopt}, Case{0x8, std::nullopt}, Case{0x10, std::nullopt},
                        Case{0x1F, std::nullopt}, Case{0x01, 0x01}, Case{0x21, 0x0D}, Case{0x51, 0x1F},
                        Case{0x61, 0x07}, Case{0x02, 0x3C}, Case{0x12, 0x3D}, Case{0x03, 0x40}, Case{0x94, 0x41},
                        Case{0x05, 0x44}, Case{0x06, 0x45}, Case{0x36, 0x46}, Case{0x46, 0x47}, Case{0x07, 0x4A}}) {
    EXPECT_EQ(ForcedFlashType(c.setting), c.type) << std::hex << c.setting;
  }
}

// Builds a zero-filled image of `size` bytes with each listed (offset, value) pair set; every
// offset must be below `size`.
std::vector<uint8_t> Image(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  std::vector<uint8_t> image(size, 0x00);
  for (auto [at, value] : bytes) image[at] = value;
  return image;
}

TEST(QuickImageFamilyTest, FirstMatchingRuleNamesTheFamilyAndDecidesTheWarning) {
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    char family;
    char suits, refuses;
  };
  // Rules are tried in order and the first match names the family, so each case sets only the
  // bytes of its rule. `suits` is a chip letter ImageSuitsChip must accept and `refuses` one it
  // must reject. The two 0x89 0x1A cases differ only by length, 0x4800 against 0x4801, so the 18
  // KB rule depends on the exact size.
  const Case cases[] = {
      {"prefix signature", Image(0x200, {{0x100, 0x95}, {0x101, 0x27}}), 'q', 'q', 'n'},
      {"header 19", Image(0x100, {{0, 0x89}, {1, 0x19}}), 'l', 'o', 'q'},
      {"18 KB header 1A", Image(0x4800, {{0, 0x89}, {1, 0x1A}, {0x3E, 'I'}, {0x3F, 'T'}}), 'm', 'k', 'n'},
      {"same bytes, another length", Image(0x4801, {{0, 0x89}, {1, 0x1A}, {0x3E, 'I'}, {0x3F, 'T'}}), 'o', 'n', 'n'},
      {"header 16 with 6781", Image(0x7000, {{0, 0x89}, {1, 0x16}, {0x6781, 0x12}}), 'e', 'i', 'j'},
      {"header 16", Image(0x100, {{0, 0x89}, {1, 0x16}}), 'h', 'j', 'i'},
      {"plain B701", Image(0xC000, {{0xB701, 0x12}}), 'd', 'h', 'q'},
      {"code bank", Image(0x200, {{0x100, 'C'}, {0x101, 'Y'}}), 'k', 'n', 'q'},
      // Only bytes past the end of a short file are 0xFF: a 6-byte file is the 5311 model.
      {"short file", Image(6, {}), 'j', 'q', 'q'},
      {"nothing known", Image(0x100, {}), 'r', 'q', 'q'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuickImageFamily(c.image.data(), c.image.size()), c.family);
    EXPECT_TRUE(ImageSuitsChip(c.image.data(), c.image.size(), c.suits));
    // When the two letters are equal there is no chip to reject, so only acceptance is checked.
    if (c.refuses != c.suits) {
      EXPECT_FALSE(ImageSuitsChip(c.image.data(), c.image.size(), c.refuses));
    }
  }
}

TEST(QuickImageFamilyTest, BootLoaderDescriptorCountsOnlyAboveTheReferenceRelease) {
  for (auto [bcd, family] : {std::pair<uint16_t, char>{0xBEEF, 'f'}, {0xBEEE, 'r'}}) {
    // The same descriptor at offset 0x40 gives family 'f' for release 0xBEEF but falls through to
    // 'r' for 0xBEEE, so only a release above the reference counts.
    auto image = test::ImageBuilder(0x100, 0x00).BootLoaderDescriptor(0x40, bcd).Build();
    EXPECT_EQ(QuickImageFamily(image.data(), image.size()), family) << std::hex << bcd;
  }
}

class LoadImageTest : public StationDirTest {};

// A good file loads with result 0. Its buffer is the file length plus kImagePadding bytes, the
// padding ends in 0xFF, and the identity is read from the image. A missing file and an
// unrecognised 64-byte file both fail with 9, each with its own message and no loaded image.
TEST_F(LoadImageTest, ReadsPadsAndIdentifiesOrFailsWithNine) {
  const auto bytes = test::PlainB701Image(test::SampleIdentity(0x1D6B, 0x0102, 0x0315)).Build();
  const std::string good = dir_.Write("good.bin", std::string(bytes.begin(), bytes.end()));
  ImageLoad load = LoadImage(good);
  ASSERT_EQ(load.result, 0) << load.message;
  EXPECT_EQ(load.image.length, bytes.size());
  ASSERT_EQ(load.image.buffer.size(), bytes.size() + kImagePadding);
  EXPECT_EQ(load.image.buffer.back(), 0xFF);
  EXPECT_EQ(load.image.identity.bcd, 0x0315);
  // rfind with position 0 only matches at the start, so this checks the message begins with the
  // prefix.
  EXPECT_EQ(load.message.rfind("Loaded file : " + good + " (", 0), 0u);

  load = LoadImage(dir_.File("missing.bin"));
  EXPECT_EQ(load.result, 9);
  EXPECT_EQ(load.message, "Cannot open : \r\n  " + dir_.File("missing.bin") + "\r\n");
  EXPECT_FALSE(load.image.Loaded());

  load = LoadImage(dir_.Write("noise.bin", std::string(64, '\x01')));
  EXPECT_EQ(load.result, 9);
  EXPECT_EQ(load.message.rfind("File open fail : [0x80004002] ", 0), 0u) << load.message;
  EXPECT_FALSE(load.image.Loaded());
}

}  // namespace
}  // namespace zarvex::app
