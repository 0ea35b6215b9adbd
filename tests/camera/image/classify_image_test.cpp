// The classifier's rules in their order, shown by images that match more than one rule.
#include <gtest/gtest.h>

#include <functional>

#include "camera/image/classify_image.h"
#include "support/image_builders.h"

namespace zarvex {
namespace {

using test::ImageBuilder;

// One row of the classification table: a name printed when the row fails, a builder that makes the
// image, and the letter ClassifyImage must return for it.
struct Case {
  const char* name;
  // Called inside the test loop, so each image is built fresh for each run, never shared between
  // rows.
  std::function<test::Bytes()> build;
  char expected;
};

// Builds the 18 KB sample and then cuts it, or pads it with zero bytes, to exactly the given
// length. The table calls it with 0x4800 (18 × 1024 bytes), expecting 'm', and with 0x4801,
// expecting 'o'. So the same content is classified differently when it is one byte longer.
test::Bytes It18K(size_t length) {
  test::Bytes b = test::It18KImage(test::SampleIdentity()).Build();
  b.resize(length, 0x00);
  return b;
}

// Rows come in groups. First come single formats, each matching one rule. Next are images built to
// match two rules, where the earlier rule must win. Then the bounds of the descriptor scans: a
// boot-loader descriptor counts at 0x1FFF, any descriptor counts from 0x2000 up to 0x4FFF, and
// none counts at 0x5000. Last are short inputs, where bytes past the end read as 0xFF, so offsets
// 6..10 look erased and the image classifies as 'j'.
const Case kCases[] = {
    {"plain at 0x8000", [] { return ImageBuilder(0x9000).Byte(0x8000, 0x12).Build(); }, 'c'},
    {"plain at 0xB701", [] { return test::PlainB701Image(test::SampleIdentity()).Build(); }, 'd'},
    {"plain at 0x6781", [] { return test::Plain6781Image(test::SampleIdentity(), false).Build(); }, 'e'},
    {"plain at 0x6781 with header", [] { return test::Plain6781Image(test::SampleIdentity(), true).Build(); }, 'e'},
    {"boot loader, table", [] { return test::BootLoaderImage(test::SampleIdentity(), true).Build(); }, 'f'},
    {"header 0x17", [] { return test::HeaderImage(0x17, test::SampleIdentity()).Build(); }, 'g'},
    {"header 0x18", [] { return test::HeaderImage(0x18, test::SampleIdentity()).Build(); }, 'g'},
    {"header 0x16", [] { return test::HeaderImage(0x16, test::SampleIdentity()).Build(); }, 'h'},
    {"header 0x26", [] { return test::HeaderImage(0x26, test::SampleIdentity()).Build(); }, 'i'},
    {"model 5311", [] { return test::Model5311Image(test::SampleIdentity()).Build(); }, 'j'},
    {"code bank S", [] { return test::FamDImage('S', test::SampleIdentity(), true).Build(); }, 'k'},
    {"code bank U", [] { return test::FamDImage('U', test::SampleIdentity(), true).Build(); }, 'k'},
    {"code bank marker at 0x7100", [] { return ImageBuilder(0x8000).Text(0x7100, "CY").Build(); }, 'k'},
    {"header 0x19", [] { return test::HeaderImage(0x19, test::SampleIdentity()).Build(); }, 'l'},
    {"18 KB format", [] { return It18K(0x4800); }, 'm'},
    {"18 KB bytes, one byte longer", [] { return It18K(0x4801); }, 'o'},
    {"header 0x1B", [] { return test::HeaderImage(0x1B, test::SampleIdentity()).Build(); }, 'n'},
    {"header 0x1A", [] { return test::HeaderImage(0x1A, test::SampleIdentity()).Build(); }, 'o'},
    {"header 0x1C", [] { return test::HeaderImage(0x1C, test::SampleIdentity()).Build(); }, 'p'},
    {"prefixed", [] { return test::FamHPrefixedImage(test::SampleIdentity()).Build(); }, 'q'},
    {"code only", [] { return test::FamHCodeOnlyImage(test::SampleIdentity(), false).Build(); }, 'q'},
    {"all zero", [] { return test::Bytes(0x10000, 0x00); }, 'r'},
    // Rule order.
    {"code signature beats header 0x1B", [] { return test::HeaderImage(0x1B, test::SampleIdentity()).Put(0x100, {0x95, 0x27}).Build(); }, 'q'},
    {"5311 beats header 0x16", [] { return test::HeaderImage(0x16, test::SampleIdentity()).Text(0x0B, "5311").Build(); }, 'j'},
    {"erased 6..10 beat header 0x1C", [] { return test::HeaderImage(0x1C, test::SampleIdentity()).Put(6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).Build(); }, 'j'},
    {"header 0x19 beats erased 6..10", [] { return test::HeaderImage(0x19, test::SampleIdentity()).Put(6, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).Build(); }, 'l'},
    {"0x6781 needs a zero at 0x6780", [] { return test::Plain6781Image(test::SampleIdentity(), false).Byte(0x6780, 1).Build(); }, 'r'},
    {"header 0x17 beats the code-bank marker", [] { return test::HeaderImage(0x17, test::SampleIdentity()).Text(0x100, "CY").Build(); }, 'g'},
    {"code-bank marker beats byte 0x8000", [] { return ImageBuilder(0x9000).Text(0x100, "DZ").Byte(0x8000, 0x12).Build(); }, 'k'},
    {"byte 0x8000 beats byte 0xB701", [] { return ImageBuilder(0xC000).Byte(0x8000, 0x12).Byte(0xB701, 0x12).Build(); }, 'c'},
    {"byte 0xB701 beats the 0x6781 mark", [] { return test::Plain6781Image(test::SampleIdentity(), false).Byte(0xB701, 0x12).Build(); }, 'd'},
    {"the 0x6781 mark beats a boot-loader descriptor", [] { return test::Plain6781Image(test::SampleIdentity(), false).BootLoaderDescriptor(0x100).Build(); }, 'e'},
    {"unknown second header byte falls through", [] { return ImageBuilder(0x9000).Put(0, {0x89, 0x55}).Byte(0x8000, 0x12).Build(); }, 'c'},
    // Descriptor scans.
    {"boot loader below 0xBEEF is not one", [] { return ImageBuilder(0x6000).BootLoaderDescriptor(0x100, 0xBEEE).Build(); }, 'r'},
    {"boot loader at 0x1FFF", [] { return ImageBuilder(0x6000).BootLoaderDescriptor(0x1FFF, 0xC000).Build(); }, 'f'},
    {"any descriptor at 0x2000", [] { return ImageBuilder(0x6000).Descriptor(0x2000, 1, 2, 3).Build(); }, 'f'},
    {"any descriptor at 0x4FFF", [] { return ImageBuilder(0x6000).Descriptor(0x4FFF, 1, 2, 3).Build(); }, 'f'},
    {"descriptor at 0x5000 is too late", [] { return ImageBuilder(0x6000).Descriptor(0x5000, 1, 2, 3).Build(); }, 'r'},
    {"USB 1.01 descriptor does not count", [] { return ImageBuilder(0x6000).Descriptor(0x3000, 1, 2, 3, 0x01).Build(); }, 'r'},
    // Bytes past the end read 0xFF.
    {"empty", [] { return test::Bytes{}; }, 'j'},
    {"short, 6..10 beyond the end", [] { return test::Bytes(6, 0x00); }, 'j'},
};

// Each image is handed over with its own exact size, so any rule that reads past the buffer shows
// up in the sanitizer build rather than passing by chance.
TEST(ClassifyImage, RulesInOrder) {
  for (const Case& c : kCases) {
    const test::Bytes image = c.build();
    EXPECT_EQ(ClassifyImage(image.data(), image.size()), c.expected) << c.name;
  }
}

// The length argument, not the buffer's real size, bounds what the classifier may read.
TEST(ClassifyImage, ReadsNothingPastTheGivenLength) {
  // The marker at 0x8000 lies past the 0x8000 bytes handed over: it must not count.
  const test::Bytes image = ImageBuilder(0x9000).Byte(0x8000, 0x12).Build();
  // With length 0x8000 the last readable index is 0x7FFF. The 0x12 written at 0x8000 lies one byte
  // past the end, so nothing matches and the result is 'r', as for an all-zero image.
  EXPECT_EQ(ClassifyImage(image.data(), 0x8000), 'r');
  // The same for a code signature cut off at 0x101.
  const test::Bytes code = test::FamHCodeOnlyImage(test::SampleIdentity(), false).Build();
  // The code signature's two bytes sit at 0x100 and 0x101. A length of 0x101 covers indices
  // 0..0x100 only, so the second byte is outside. The test asserts only that the result is not
  // 'q', because another rule may still match.
  EXPECT_NE(ClassifyImage(code.data(), 0x101), 'q');
  // One more byte, 0x102, brings index 0x101 inside the buffer, and the signature is recognised.
  EXPECT_EQ(ClassifyImage(code.data(), 0x102), 'q');
}

}  // namespace
}  // namespace zarvex
