// DescribeImage: the structure an image file shows, per format, and what is left out when a
// structure is missing or damaged.
#include <gtest/gtest.h>

#include <vector>

#include "support/image_builders.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using test::Bytes;

// Checks with a non-fatal EXPECT that DescribeImage succeeds, so a failing case still returns a
// default report and the test carries on.
ImageReport Describe(const Bytes& image) {
  ImageReport report;
  EXPECT_EQ(DescribeImage(image.data(), image.size(), &report), status::kOk);
  return report;
}

// Each image gets a one-letter code and a format. Its payload length equals the whole file because
// none of these images is enveloped. At most one format part is present. Prefixed and code-only
// images both fill the prefixed part, while the fixed, boot-loader, model and unknown images fill
// none. Even an all-zero image gets a layout, with code 'r'.
TEST(ImageReport, FormatAndTheFormatsOwnPartPerImage) {
  const test::Identity id = test::SampleIdentity();
  const struct {
    const char* name;
    Bytes image;
    ImageCode code;
    ImageFormat format;
    bool prefixed, codeBank, header;
  } cases[] = {
      {"prefixed", test::FamHPrefixedImage(id).Build(), 'q', ImageFormat::kPrefixed, true, false, false},
      {"code-only", test::FamHCodeOnlyImage(id, true).Build(), 'q', ImageFormat::kCodeOnly, true, false, false},
      {"code-bank", test::FamDImage('S', id, true).Build(), 'k', ImageFormat::kCodeBank, false, true, false},
      {"header 0x17", test::HeaderImage(0x17, id).Build(), 'g', ImageFormat::kHeader, false, false, true},
      {"header 0x26", test::HeaderImage(0x26, id).Build(), 'i', ImageFormat::kHeader, false, false, true},
      {"fixed at 0xB701", test::PlainB701Image(id).Build(), 'd', ImageFormat::kFixed, false, false, false},
      {"fixed at 0x6781", test::Plain6781Image(id, false).Build(), 'e', ImageFormat::kFixed, false, false, false},
      {"boot loader", test::BootLoaderImage(id, true).Build(), 'f', ImageFormat::kBootLoader, false, false, false},
      {"5311 model", test::Model5311Image(id).Build(), 'j', ImageFormat::kModel, false, false, false},
      {"18 KB model", test::It18KImage(id).Build(), 'm', ImageFormat::kModel, false, false, false},
      {"unknown", Bytes(0x1000, 0x00), 'r', ImageFormat::kUnknown, false, false, false},
  };
  for (const auto& c : cases) {
    const ImageReport report = Describe(c.image);
    // ASSERT rather than EXPECT because the layout is dereferenced on the next line.
    ASSERT_TRUE(report.layout) << c.name;
    const ImageLayout& layout = *report.layout;
    EXPECT_EQ(layout.code, c.code) << c.name;
    EXPECT_EQ(layout.format, c.format) << c.name;
    EXPECT_EQ(layout.payloadLength, c.image.size()) << c.name;
    EXPECT_EQ(layout.prefixed.has_value(), c.prefixed) << c.name;
    EXPECT_EQ(layout.codeBank.has_value(), c.codeBank) << c.name;
    EXPECT_EQ(layout.header.has_value(), c.header) << c.name;
  }
}

TEST(ImageReport, PrefixedImageFromPrefixToStrings) {
  Bytes image = test::FamHPrefixedImage(test::SampleIdentity()).Build();
  std::fill(image.begin() + 56 + 12, image.begin() + 56 + 44, 0xFF);  // slot 1's hash erased
  // Slot 1 sits at 56, 44 bytes after slot 0 at 12, so this is the first hash byte of slot 0,
  // checked as hash[0] below.
  image[12 + 12] = 0xAB;
  const ImageReport report = Describe(image);
  EXPECT_EQ(report.envelope, EnvelopeState::kNone);
  EXPECT_EQ(report.identityStatus, status::kOk);
  EXPECT_EQ(report.identity.vid, 0x1D6B);
  // Checks each optional in the chain before any of them is dereferenced.
  ASSERT_TRUE(report.layout && report.layout->prefixed && report.layout->prefixed->prefix);
  const PrefixedLayout& prefixed = *report.layout->prefixed;
  EXPECT_EQ(prefixed.fwType, famh::kExtSecure);
  EXPECT_STREQ(FwTypeName(prefixed.fwType), "Ext secure mode");

  const ImagePrefix& prefix = *prefixed.prefix;
  EXPECT_EQ(prefix.extVersion, 0x105u);
  EXPECT_EQ(prefix.slotCount, 2);
  EXPECT_EQ(prefix.codeCurr, 0);
  EXPECT_EQ(prefix.codePrev, 0xFF);
  EXPECT_EQ(prefix.layoutFlag, 1);
  EXPECT_EQ(prefix.slots[0].version, 0x00010002u);
  EXPECT_EQ(prefix.slots[0].address, 0x3000u);
  EXPECT_TRUE(prefix.slots[0].updatable);
  EXPECT_TRUE(prefix.slots[0].hashValid);
  EXPECT_EQ(prefix.slots[0].hash[0], 0xAB);
  EXPECT_EQ(prefix.slots[1].address, 0x20000u);
  // A hash that is all 0xFF, as left by the fill above, counts as not valid.
  EXPECT_FALSE(prefix.slots[1].hashValid);

  // The current slot is 0, so the code offset equals slot 0's address, 0x3000.
  EXPECT_EQ(prefixed.codeOffset, 0x3000u);
  ASSERT_TRUE(prefixed.codeHeader);
  EXPECT_EQ(prefixed.codeHeader->totalSize, 0x2000u);
  EXPECT_EQ(prefixed.codeHeader->attributeAddress, 0xFFFFFFFFu);
  EXPECT_EQ(prefixed.codeHeader->customSectorAddress, 0x4000u);
  EXPECT_EQ(prefixed.codeHeader->codeLength, 0x1800u);
  EXPECT_EQ(prefixed.codeHeader->version, 0x00010002u);
  // An attribute address of 0xFFFFFFFF gives no attribute record, matching the kNotImplemented the
  // layout test expects for that word.
  EXPECT_FALSE(prefixed.attributeRecord);
  EXPECT_EQ(prefixed.customSector, 0x4000u);
  // The custom sector doubles as the string sector. Index entries 0 and 2 hold 1 and 3.
  EXPECT_EQ(report.layout->stringSector, 0x4000u);
  EXPECT_EQ(report.layout->stringIndexes[0], 1);
  EXPECT_EQ(report.layout->stringIndexes[2], 3);
}

// What a prefixed or code-only image lacks stays out of the report instead of showing a
// value read from the wrong place.
TEST(ImageReport, PrefixedPartsThatAreMissing) {
  const test::Identity id = test::SampleIdentity();
  Bytes extOnly = test::FamHPrefixedImage(id, 0xFF).Build();
  // Cut to 0x3000 bytes, so only the prefix and boot code remain: type kExtOnly, offset 0 and no
  // code header.
  extOnly.resize(0x3000);
  Bytes noMarker = test::FamHCodeOnlyImage(id, true).Build();
  // Clears the marker byte, so the custom sector drops out although the code header stays.
  noMarker[0x1000] = 0;
  // Slot 2 of a two-slot prefix gives no code offset at all, and so no header and nothing read
  // after it. An attribute word of 0x80000200 gives record 0x200.
  const struct {
    const char* name;
    Bytes image;
    uint8_t fwType;
    std::optional<uint32_t> codeOffset;
    bool codeHeader;
    std::optional<uint32_t> attributeRecord;
    std::optional<uint32_t> customSector;
  } cases[] = {
      {"slot 2 of a two-slot prefix", test::FamHPrefixedImage(id, 2).Build(), famh::kExtSecure, std::nullopt, false,
       std::nullopt, std::nullopt},
      {"prefix and boot code only", extOnly, famh::kExtOnly, 0u, false, std::nullopt, std::nullopt},
      {"secure code", test::FamHCodeOnlyImage(id, true, 0).Build(), famh::kSecureCode, 0u, true, std::nullopt,
       0x1000u},
      {"attribute record", test::FamHCodeOnlyImage(id, true, 0x80000200).Build(), famh::kNonSecureCode, 0u, true,
       0x200u, 0x1000u},
      {"sector address without its marker", noMarker, famh::kNonSecureCode, 0u, true, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const ImageReport report = Describe(c.image);
    ASSERT_TRUE(report.layout && report.layout->prefixed) << c.name;
    const PrefixedLayout& prefixed = *report.layout->prefixed;
    EXPECT_EQ(prefixed.fwType, c.fwType) << c.name;
    EXPECT_EQ(prefixed.codeOffset, c.codeOffset) << c.name;
    EXPECT_EQ(prefixed.codeHeader.has_value(), c.codeHeader) << c.name;
    EXPECT_EQ(prefixed.attributeRecord, c.attributeRecord) << c.name;
    EXPECT_EQ(prefixed.customSector, c.customSector) << c.name;
  }
}

TEST(ImageReport, CodeBankAndHeaderParts) {
  const test::Identity id = test::SampleIdentity();
  // Type V built without a sector: code at 0x8000, no custom sector, and a proVersion of 7. Type S
  // with a sector keeps code at 0 and the sector at 0x2000.
  const CodeBankLayout upper = *Describe(test::FamDImage('V', id, false).Build()).layout->codeBank;
  EXPECT_EQ(upper.type, 'V');
  EXPECT_EQ(upper.codeOffset, 0x8000u);
  EXPECT_FALSE(upper.customSector);
  EXPECT_EQ(upper.proVersion, 7);
  const CodeBankLayout lower = *Describe(test::FamDImage('S', id, true).Build()).layout->codeBank;
  EXPECT_EQ(lower.codeOffset, 0u);
  EXPECT_EQ(lower.customSector, 0x2000u);

  // The header image reports its header, descriptor record and string sector at the builder's
  // fixed constants.
  const ImageLayout header = *Describe(test::HeaderImage(0x26, id).Build()).layout;
  EXPECT_EQ(header.header->header, test::kHeaderH);
  EXPECT_EQ(header.header->descriptorRecord, test::kHeaderRecordT);
  EXPECT_EQ(header.stringSector, test::kHeaderStringSector);

  const ImageLayout fixed = *Describe(test::It18KImage(id).Build()).layout;
  // The 18 KB model image has neither a string sector nor string indexes.
  EXPECT_FALSE(fixed.stringSector);
  EXPECT_FALSE(fixed.stringIndexes[1]);
}

TEST(ImageReport, EnvelopeStates) {
  const Bytes plain = test::FamHPrefixedImage(test::SampleIdentity()).Build();
  size_t size = plain.size();
  std::vector<uint8_t> sealed;
  ASSERT_EQ(FWEncryption(plain.data(), &size, &sealed), status::kOk);
  // FWEncryption reports the sealed length through `size`, and the vector is trimmed to it so that
  // DescribeImage sees only the sealed bytes.
  sealed.resize(size);

  const ImageReport valid = Describe(sealed);
  EXPECT_EQ(valid.envelope, EnvelopeState::kValid);
  ASSERT_TRUE(valid.layout);
  // With a valid envelope the payload starts after the envelope header and keeps the plain image's
  // length. Code and identity are read from inside it.
  EXPECT_EQ(valid.layout->payloadOffset, envelope::kHeaderSize);
  EXPECT_EQ(valid.layout->payloadLength, plain.size());
  EXPECT_EQ(valid.layout->code, image_code::kFamH);
  EXPECT_EQ(valid.identity.pid, 0x0102);

  // One bit flipped halfway through. The envelope becomes kDamaged, identity reading fails with
  // kUnexpected, and no layout is given.
  sealed[sealed.size() / 2] ^= 1;
  const ImageReport damaged = Describe(sealed);
  EXPECT_EQ(damaged.envelope, EnvelopeState::kDamaged);
  EXPECT_EQ(damaged.identityStatus, status::kUnexpected);
  EXPECT_FALSE(damaged.layout);

  ImageReport report;
  // Null output or null data is rejected with kInvalidArg.
  EXPECT_EQ(DescribeImage(plain.data(), plain.size(), nullptr), status::kInvalidArg);
  EXPECT_EQ(DescribeImage(nullptr, 0, &report), status::kInvalidArg);
}

}  // namespace
}  // namespace zarvex
