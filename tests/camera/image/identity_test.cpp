// The identity of every format row, texts included, and the envelope around it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "camera/image/envelope.h"
#include "zarvex/image.h"
#include "support/image_builders.h"
#include "support/log_capture.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::Identity;
using test::ImageBuilder;

Identity Read(const Bytes& image, Status expected = status::kOk) {
  ImageIdentity raw{};
  EXPECT_EQ(Get_information_BIN(&raw, image.data(), image.size()), expected);
  return {raw.vid, raw.pid, raw.bcd, raw.subVersion, raw.manufacturer, raw.product, raw.serial};
}

void ExpectIdentity(const Identity& got, const Identity& want, const char* name) {
  EXPECT_EQ(got.vid, want.vid) << name;
  EXPECT_EQ(got.pid, want.pid) << name;
  EXPECT_EQ(got.bcd, want.bcd) << name;
  EXPECT_EQ(got.subVersion, want.subVersion) << name;
  EXPECT_EQ(got.manufacturer, want.manufacturer) << name;
  EXPECT_EQ(got.product, want.product) << name;
  EXPECT_EQ(got.serial, want.serial) << name;
}

Identity WithoutTexts(Identity id, uint16_t subVersion = 0) {
  id.manufacturer = id.product = id.serial = "";
  id.subVersion = subVersion;
  return id;
}

const Identity kId = test::SampleIdentity();

TEST(ImageIdentity, EachFormat) {
  const struct {
    const char* name;
    std::function<Bytes()> build;
    Identity want;
  } cases[] = {
      {"fixed at 0xB701", [] { return test::PlainB701Image(kId).Build(); }, [] { Identity i = kId; i.subVersion = 0; return i; }()},
      {"fixed at 0x6781 with header", [] { return test::Plain6781Image(kId, true).Build(); }, [] { Identity i = kId; i.subVersion = 0; return i; }()},
      {"header 0x17", [] { return test::HeaderImage(0x17, kId).Build(); }, kId},
      {"header 0x16", [] { return test::HeaderImage(0x16, kId).Build(); }, kId},
      {"header 0x26", [] { return test::HeaderImage(0x26, kId).Build(); }, kId},
      {"header 0x19", [] { return test::HeaderImage(0x19, kId).Build(); }, kId},
      {"header 0x1B", [] { return test::HeaderImage(0x1B, kId).Build(); }, kId},
      {"header 0x1A", [] { return test::HeaderImage(0x1A, kId).Build(); }, kId},
      {"header 0x1C", [] { return test::HeaderImage(0x1C, kId).Build(); }, kId},
      {"18 KB format", [] { return test::It18KImage(kId).Build(); }, WithoutTexts(kId)},
      {"5311 with a USB 3 descriptor", [] { return test::Model5311Image(kId).Build(); }, WithoutTexts(kId)},
      {"boot loader with table", [] { return test::BootLoaderImage(kId, true).Build(); }, [] { Identity i = kId; i.subVersion = 0; return i; }()},
      {"boot loader, scanned", [] { return test::BootLoaderImage(kId, false).Build(); }, WithoutTexts(kId)},
      {"code bank with custom sector", [] { return test::FamDImage('S', kId, true).Build(); }, kId},
      {"upper code bank with custom sector", [] { return test::FamDImage('V', kId, true).Build(); }, kId},
      {"prefixed, absolute", [] { return test::FamHPrefixedImage(kId, 0, 1).Build(); }, kId},
      {"prefixed, relative", [] { return test::FamHPrefixedImage(kId, 0, 0).Build(); }, kId},
      {"code only", [] { return test::FamHCodeOnlyImage(kId, false).Build(); }, kId},
      {"code only, flash addresses", [] { return test::FamHCodeOnlyImage(kId, true).Build(); }, kId},
  };
  for (const auto& c : cases) ExpectIdentity(Read(c.build()), c.want, c.name);
}

TEST(ImageIdentity, RecordChoiceOfHeaderFormats) {
  // Formats 0x19..0x1B take the second record when the flag byte's bit 0 is clear.
  ImageBuilder flagged = test::HeaderImage(0x1B, kId, false);
  flagged.Descriptor(test::kHeaderRecordT + 0x16, 0x1111, 0x2222, 0x0333);
  EXPECT_EQ(Read(flagged.Build()).vid, 0x1111);

  // Formats 0x17/0x1C take the second record only for the same device with a newer release.
  auto second = [](uint16_t vid, uint16_t pid, uint16_t bcd) {
    ImageBuilder b = test::HeaderImage(0x1C, kId);
    b.Put(test::kHeaderRecordT + 0x14, {0, 0}).Descriptor(test::kHeaderRecordT + 0x16, vid, pid, bcd);
    return Read(b.Build());
  };
  EXPECT_EQ(second(kId.vid, kId.pid, kId.bcd + 1).bcd, kId.bcd + 1);
  EXPECT_EQ(second(kId.vid, kId.pid, kId.bcd).bcd, kId.bcd);
  EXPECT_EQ(second(kId.vid, kId.pid + 1, kId.bcd + 1).bcd, kId.bcd);
}

TEST(ImageIdentity, FixedFormatAt6781ReadsItsPlaceOnlyWithTheHeader) {
  // Without 0x89 0x16 the values come from offset 0.
  ImageBuilder b = test::Plain6781Image(kId, false);
  b.Le16(0, 0xABCD);
  const Identity got = Read(b.Build());
  EXPECT_EQ(got.vid, 0xABCD);
  EXPECT_EQ(got.pid, 0xABCD);
  EXPECT_EQ(got.bcd, 0xABCD);
  EXPECT_EQ(got.manufacturer, kId.manufacturer);
}

TEST(ImageIdentity, DescriptorScans) {
  // The boot loader's own descriptor is skipped; alone, the last one found counts.
  ImageBuilder onlyLoader(0x10000);
  onlyLoader.BootLoaderDescriptor(0x100, 0xBEEF).BootLoaderDescriptor(0x3000, 0xC001);
  EXPECT_EQ(Read(onlyLoader.Build()).bcd, 0xC001);

  // 5311 images without a USB 3 descriptor read the header-0x26 places.
  ImageBuilder model = test::HeaderImage(0x26, kId);
  model.Text(0x0B, "5311");
  EXPECT_EQ(Read(model.Build()).pid, kId.pid);

  // Code banks without a custom sector: the selector byte 0xFA after the code picks the first
  // or the second descriptor; the sub-version follows the code unless the type is 'T'.
  auto bank = [](char type, uint8_t selector) {
    ImageBuilder b = test::FamDImage(type, kId, false);
    b.Descriptor(0x1400, 0x4444, 0x5555, 0x0666).Byte(0xFA, selector).Be16(0x2092, 0x0708);
    return Read(b.Build());
  };
  EXPECT_EQ(bank('S', 1).vid, kId.vid);
  EXPECT_EQ(bank('S', 0).vid, 0x4444);
  EXPECT_EQ(bank('S', 7).vid, 0x4444);  // above 1 counts as 0
  EXPECT_EQ(bank('S', 0).subVersion, 0x0708);
  EXPECT_EQ(bank('T', 0).subVersion, 0);
  ImageBuilder upper = test::FamDImage('V', kId, false);
  upper.Be16(0xA092, 0x0102);
  const Identity v = Read(upper.Build());
  EXPECT_EQ(v.pid, kId.pid);
  EXPECT_EQ(v.subVersion, 0x0102);
}

TEST(ImageIdentity, CodeImagesWithTheHeaderAndTheDescriptorChoice) {
  // A code signature makes the image 'q', but one that also starts 0x89 0x16 is read the
  // header way: the header's record and sub-version, not the scan's second descriptor.
  ImageBuilder headed = test::HeaderImage(0x16, kId);
  headed.Put(0x100, {0x95, 0x27}).Descriptor(0x1800, 0x4444, 0x5555, 0x0666);
  const Identity got = Read(headed.Build());
  EXPECT_EQ(got.vid, kId.vid);
  EXPECT_EQ(got.subVersion, kId.subVersion);

  // Prefixed images: byte 0xFA of the image (not of the code) picks the first or the second
  // descriptor of the scan.
  auto prefixed = [](uint8_t selector, uint8_t selectorInCode) {
    ImageBuilder b = test::FamHPrefixedImage(kId);
    b.Descriptor(0x3400, 0x4444, 0x5555, 0x0666).Byte(0xFA, selector).Byte(0x30FA, selectorInCode);
    return Read(b.Build());
  };
  EXPECT_EQ(prefixed(1, 0).vid, 0x4444);
  EXPECT_EQ(prefixed(0, 1).vid, kId.vid);
  EXPECT_EQ(prefixed(0, 1).subVersion, kId.subVersion);
}

TEST(ImageIdentity, TextReadersGoOnOnlyPastAMissingString) {
  // No manufacturer index: the reader answers 0x80004001 and the others still run.
  ImageBuilder noIndex = test::HeaderImage(0x17, kId);
  noIndex.Byte(test::kHeaderRecordT + 16, 0);
  test::LogCapture log;
  Identity got = Read(noIndex.Build());
  EXPECT_EQ(got.manufacturer, "");
  EXPECT_EQ(got.product, kId.product);
  EXPECT_EQ(got.serial, kId.serial);
  EXPECT_EQ(log.CountStarting("[WRN] [0x80004001] "), 1u);

  // A manufacturer record too short to hold a descriptor fails otherwise: the rest are not
  // read, and the identity itself still succeeds.
  ImageBuilder shortRecord = test::HeaderImage(0x17, kId);
  shortRecord.Byte(test::kHeaderStringSector + 1, 1);
  log.Clear();
  got = Read(shortRecord.Build());
  EXPECT_EQ(got.vid, kId.vid);
  EXPECT_EQ(got.product, "");
  EXPECT_EQ(got.serial, "");
  EXPECT_EQ(log.CountStarting("[WRN] [0x8007000E] "), 1u);
  EXPECT_EQ(log.CountStarting("[WRN] "), 1u);
}

TEST(ImageIdentity, BootCodeEmptyAndUnknownImages) {
  // Prefix and boot code only: success with nothing filled in.
  Bytes bootCode = test::FamHPrefixedImage(kId, 0xFF).Build();
  bootCode.resize(0x3000);
  ExpectIdentity(Read(bootCode), Identity{}, "boot code only");
  Read(Bytes(0x4000, 0x00), status::kNoInterface);
  ImageIdentity identity{};
  const uint8_t byte = 0;
  EXPECT_EQ(Get_information_BIN(&identity, &byte, 0), status::kNoInterface);
  EXPECT_EQ(Get_information_BIN(nullptr, &byte, 1), status::kInvalidArg);
  EXPECT_EQ(Get_information_BIN(&identity, nullptr, 1), status::kInvalidArg);
}

TEST(ImageIdentity, EnvelopedImageIsReadFromItsPayload) {
  // The 18 KB format needs its exact length: it is only recognised when the payload, not
  // the 80-byte longer file, is classified.
  for (const Bytes& plain : {test::It18KImage(kId).Build(), test::FamHPrefixedImage(kId).Build()}) {
    size_t size = plain.size();
    Bytes sealed;
    ASSERT_EQ(FWEncryption(plain.data(), &size, &sealed), status::kOk);
    sealed.resize(size);
    const Identity want = Read(plain);
    ExpectIdentity(Read(sealed), want, "enveloped");
    sealed[sealed.size() - 1] ^= 0x40;
    Read(sealed, status::kUnexpected);
  }
}

}  // namespace
}  // namespace zarvex
