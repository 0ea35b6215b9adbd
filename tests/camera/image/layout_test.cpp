// Prefixed and code-bank layouts: FW types, code offsets, custom sectors, attribute address
// and the prefix byte-order conversion.
#include <gtest/gtest.h>

#include <vector>

#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "support/image_builders.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::ImageBuilder;

// Builds a prefixed image with the given current-slot byte and layout flag, then truncates it or
// pads it with 0xFF to exactly `length` bytes, so a case sets the file size apart from what the
// builder produced.
Bytes Prefixed(uint8_t codeCurr, size_t length, uint8_t layoutFlag = 1) {
  Bytes b = test::FamHPrefixedImage(test::SampleIdentity(), codeCurr, layoutFlag).Build();
  b.resize(length, 0xFF);
  return b;
}

// The type depends on the length argument as much as on the bytes. A length of 0x3000 gives type 2
// and 0x3001 gives 3. Length 0 with a 0x1000-byte image turns on the current slot instead: 0xFF
// gives 2 and slot 0 gives 3. Code-only images give 1 or 0 depending on the attribute word passed
// to the builder.
TEST(FamHLayout, FwType) {
  const struct {
    const char* name;
    Bytes bytes;
    size_t length;
    Status status;
    uint8_t type;
  } cases[] = {
      {"boot code only, 0x3000 bytes", Prefixed(0xFF, 0x3000), 0x3000, status::kOk, 2},
      {"one byte more is a full image", Prefixed(0xFF, 0x3001), 0x3001, status::kOk, 3},
      {"camera sector, no current slot", Prefixed(0xFF, 0x1000), 0, status::kOk, 2},
      {"camera sector, slot 0 current", Prefixed(0, 0x1000), 0, status::kOk, 3},
      {"secure code", test::FamHCodeOnlyImage(test::SampleIdentity(), false, 0).Build(), 0x2000, status::kOk, 1},
      {"non-secure code", test::FamHCodeOnlyImage(test::SampleIdentity(), false, 0x80123456).Build(), 0x2000,
       status::kOk, 0},
      {"neither signature", Bytes(0x2000, 0), 0x2000, status::kInvalidArg, 0x77},
  };
  for (const auto& c : cases) {
    // 0x77 is a sentinel: the failing case expects it unchanged, which shows that no type is
    // written when the call fails.
    uint8_t type = 0x77;
    EXPECT_EQ(GetFWType_FamH(c.bytes, &type, c.length), c.status) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
}

// Slots 0 and 0xFF both give 0x3000 and slot 1 gives 0x20000. Slots 2 and 0x80 fail with
// kUnexpected and leave the 0x77 sentinel in place.
TEST(FamHLayout, CodeOffsetFollowsTheCurrentSlot) {
  const struct {
    uint8_t codeCurr;
    Status status;
    uint32_t offset;
  } cases[] = {{0, status::kOk, 0x3000}, {0xFF, status::kOk, 0x3000}, {1, status::kOk, 0x20000},
               {2, status::kUnexpected, 0x77}, {0x80, status::kUnexpected, 0x77}};
  for (const auto& c : cases) {
    // A fixed 0x6000-byte image, so only the current-slot byte differs between cases.
    const Bytes image = Prefixed(c.codeCurr, 0x6000);
    uint32_t offset = 0x77;
    EXPECT_EQ(GetFWCodeOffset_FamH(image.data(), image.size(), &offset), c.status) << int(c.codeCurr);
    EXPECT_EQ(offset, c.offset) << int(c.codeCurr);
  }
  // A code-only image has no prefix in front of it, so its code starts at offset 0.
  const Bytes code = test::FamHCodeOnlyImage(test::SampleIdentity(), false).Build();
  uint32_t offset = 0x77;
  EXPECT_EQ(GetFWCodeOffset_FamH(code.data(), code.size(), &offset), status::kOk);
  EXPECT_EQ(offset, 0u);
}

// Both code-only variants report 0x1000, and both prefixed variants report 0x4000 whichever layout
// flag they carry. Out-of-range addresses fail with kNotImplemented and write 0, while a missing
// marker still returns kOk but writes nothing.
TEST(FamHLayout, CustomSector) {
  const auto id = test::SampleIdentity();
  const struct {
    const char* name;
    Bytes image;
    Status status;
    uint32_t position;
  } cases[] = {
      {"code only, image address", test::FamHCodeOnlyImage(id, false).Build(), status::kOk, 0x1000},
      {"code only, flash address moved back", test::FamHCodeOnlyImage(id, true).Build(), status::kOk, 0x1000},
      {"prefixed, absolute", test::FamHPrefixedImage(id, 0, 1).Build(), status::kOk, 0x4000},
      {"prefixed, relative to the code", test::FamHPrefixedImage(id, 0, 0).Build(), status::kOk, 0x4000},
      {"address beyond image and prefix unit",
       [&] {
         ImageBuilder b = test::FamHCodeOnlyImage(id, false);
         // 0x128 is where the builder keeps the custom-sector address; 0x5000 points past the end.
         b.Be32(0x128, 0x5000);  // the image is 0x2000 bytes long
         return b.Build();
       }(),
       status::kNotImplemented, 0},
      {"address past a tiny image but below the prefix unit",
       [&] {
         // A bare 0x200-byte buffer with only a code header whose sector address 0x1000 lies past
         // the end.
         ImageBuilder b(0x200);
         FamHCodeHeader(b, 0, 0x1000, 0xFFFFFFFF);
         return b.Build();
       }(),
       status::kNotImplemented, 0},
      {"marker missing at both places",
       [&] {
         ImageBuilder b = test::FamHCodeOnlyImage(id, false);
         // Overwriting the marker at 0x1000 yields kOk with the 0x55 sentinel untouched, so
         // success alone does not mean a position was written.
         b.Text(0x1000, "KRIX");
         return b.Build();
       }(),
       status::kOk, 0x55},
      {"not this format", test::FamDImage('S', id, true).Build(), status::kInvalidArg, 0x55},
  };
  for (const auto& c : cases) {
    // 0x55 tells an untouched output apart from the 0 written on the kNotImplemented cases.
    uint32_t position = 0x55;
    EXPECT_EQ(GetFWCustomSector_FamH(c.image.data(), c.image.size(), &position), c.status) << c.name;
    EXPECT_EQ(position, c.position) << c.name;
  }
}

// An attribute word of 0x00812345 yields address 0x12345. The words 0 and 0xFFFFFFFF give
// kNotImplemented with 0 written, and a header-format image gives kNoInterface.
TEST(FamHLayout, AttributeAddress) {
  const auto id = test::SampleIdentity();
  const struct {
    Bytes image;
    Status status;
    uint32_t address;
  } cases[] = {
      {test::FamHCodeOnlyImage(id, false, 0x00812345).Build(), status::kOk, 0x12345},
      {test::FamHCodeOnlyImage(id, false, 0).Build(), status::kNotImplemented, 0},
      {test::FamHCodeOnlyImage(id, false, 0xFFFFFFFF).Build(), status::kNotImplemented, 0},
      {test::HeaderImage(0x1A, id).Build(), status::kNoInterface, 0},
  };
  for (const auto& c : cases) {
    uint32_t address = 0x55;
    EXPECT_EQ(GetFWPrefixAttrAddr(c.image.data(), c.image.size(), &address), c.status);
    EXPECT_EQ(address, c.address);
  }
}

TEST(FamHLayout, SwapPrefixConvertsOnlyTheSlotsItHolds) {
  ImageBuilder b(100);
  // The builder writes the version word 0x00123456 at offset 16 most significant byte first.
  test::FamHPrefix(b, 0, 1, 0x00123456);
  // Exactly 100 bytes on the heap: a swap past them would be caught by the sanitizer build.
  std::vector<uint8_t> prefix = b.Build();
  prefix[6] = 9;  // more slots than the copy can hold
  const std::vector<uint8_t> original = prefix;
  SwapPrefix(prefix.data());
  EXPECT_EQ(prefix[0], 0x28);
  EXPECT_EQ(prefix[1], 0x95);
  // After the swap the word reads least significant byte first.
  EXPECT_EQ(std::vector<uint8_t>(prefix.begin() + 16, prefix.begin() + 20), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x00}));
  EXPECT_EQ(prefix[60], 0x00);  // slot 1's address, now least significant byte first
  EXPECT_EQ(prefix[62], 0x02);
  // A second swap must restore every byte, including the oversized slot count, so the conversion
  // is its own inverse.
  SwapPrefix(prefix.data());
  EXPECT_EQ(prefix, original);
}

// Types S, U and T keep code at 0 and the sector at 0x2000. Type V has code at 0x8000 and its
// sector 0x2000 further on, at 0xA000. Without a sector the call returns kNotImplemented and
// writes 0.
TEST(FamDLayout, TypeCodeOffsetAndCustomSector) {
  const auto id = test::SampleIdentity();
  const struct {
    char type;
    bool withSector;
    char letter;
    uint32_t codeOffset;
    Status sectorStatus;
    uint32_t sector;
  } cases[] = {
      {'S', true, 'S', 0, status::kOk, 0x2000},
      {'U', true, 'U', 0, status::kOk, 0x2000},
      {'T', true, 'T', 0, status::kOk, 0x2000},
      {'V', true, 'V', 0x8000, status::kOk, 0xA000},
      {'S', false, 'S', 0, status::kNotImplemented, 0},
  };
  for (const auto& c : cases) {
    const Bytes image = test::FamDImage(c.type, id, c.withSector).Build();
    char letter = 0;
    EXPECT_EQ(GetFWType_FamD(image, &letter), status::kOk);
    EXPECT_EQ(letter, c.letter);
    uint32_t offset = 0x55;
    EXPECT_EQ(GetFWCodeOffset_FamD(image.data(), image.size(), &offset), status::kOk);
    EXPECT_EQ(offset, c.codeOffset) << c.type;
    uint32_t sector = 0x55;
    EXPECT_EQ(GetFWCustomSector_FamD(image.data(), image.size(), &sector), c.sectorStatus) << c.type;
    EXPECT_EQ(sector, c.sector) << c.type;
  }
  const Bytes none(0x3000, 0);
  char letter = 0;
  EXPECT_EQ(GetFWType_FamD(none, &letter), status::kInvalidArg);
  // The letter is set to 'W' even though the call returns kInvalidArg.
  EXPECT_EQ(letter, 'W');
  // A sector whose end is cut off still counts only when its start lies in the image.
  Bytes cut = test::FamDImage('S', id, true).Build();
  // The sector starts at 0x2000, equal to the new length, so its start is no longer inside the
  // image.
  cut.resize(0x2000);
  uint32_t sector = 0x55;
  EXPECT_EQ(GetFWCustomSector_FamD(cut.data(), cut.size(), &sector), status::kNotImplemented);
}

}  // namespace
}  // namespace zarvex
