// The command-set class of each flash type and the flash-class byte written into images.
#include <gtest/gtest.h>

#include <vector>

#include "camera/base/byte_order.h"
#include "camera/chip/core.h"

namespace zarvex {
namespace {

TEST(FlashCommandClass, TypesMapToTheirClassesAtEveryBoundary) {
  // Each pair is a flash type and its expected class, taken on both sides of each range edge; for
  // example, 59 gives 0 and 60 gives 6, while 63 gives 6 and 64 gives 1.
  const std::pair<uint8_t, int> cases[] = {{0, 0},  {59, 0}, {60, 6}, {63, 6}, {64, 1}, {65, 2}, {67, 2}, {68, 5},
                                           {69, 3}, {73, 3}, {74, 4}, {75, 10}, {76, 0}, {255, 0}};
  // The type is cast to int so a failure prints it as a number rather than a character.
  for (const auto& [type, flashClass] : cases) EXPECT_EQ(core::GetFlashCommandClass(type), flashClass) << int(type);
}

struct PatchCase {
  uint8_t chip;
  uint8_t flashType;
  // The offset is SIZE_MAX for chips where the image must come back unchanged.
  size_t offset;  // SIZE_MAX: nothing written
  uint8_t code;
};

TEST(PatchImageFlashMode, WritesTheFamilyCodeOfTheClassAtTheFamilyOffset) {
  const PatchCase cases[] = {{'f', 65, 0xC006, 4},   {'g', 17, 0xC006, 0}, {'h', 60, 0x501F, 7}, {'i', 64, 0x6010, 2},
                             {'i', 75, 0x6010, 1},   {'j', 75, 2, 0x46},   {'k', 69, 2, 9},      {'m', 68, 2, 8},
                             {'m', 74, 2, 10},       {'n', 17, SIZE_MAX, 0}, {'q', 64, SIZE_MAX, 0}};
  for (const PatchCase& c : cases) {
    ExtDevice device;
    device.ChipCode = c.chip;
    core context;
    context.Device().pExt = &device;
    // The 0xEE fill makes any stray write show up as a difference from the expected image.
    std::vector<uint8_t> image(0x10000, 0xEE);
    EXPECT_EQ(context.PatchImageFlashMode(image, c.flashType), 1);
    std::vector<uint8_t> expected(0x10000, 0xEE);
    if (c.offset != SIZE_MAX) expected[c.offset] = c.code;
    EXPECT_TRUE(image == expected) << c.chip << " type " << int(c.flashType);
  }
  ExtDevice device;
  device.ChipCode = 'f';
  core context;
  context.Device().pExt = &device;
  // The 0x100-byte image ends before the 0xC006 offset used for 'f', so nothing is written, yet
  // the call still returns 1.
  std::vector<uint8_t> shortImage(0x100, 0xEE);
  EXPECT_EQ(context.PatchImageFlashMode(shortImage, 65), 1);
  EXPECT_EQ(shortImage, std::vector<uint8_t>(0x100, 0xEE)) << "a short image is left alone";
  EXPECT_EQ(context.PatchImageFlashMode({}, 65), status::kInvalidArg) << "no image at all";
}

TEST(BigEndianHelpers, FlagByteLandsInTheSecondStoredByte) {
  uint8_t buffer[8] = {};
  // The flag 0x80 is ORed into the second stored byte, so the bytes at offset 2 become 00 81 23
  // 45.
  PutBigEndian32(buffer, 2, 0x00012345, 0x80);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{0, 0, 0x00, 0x81, 0x23, 0x45, 0, 0}));
  EXPECT_EQ(GetBigEndian32(buffer, 1, 1), 0x00812345u);
}

}  // namespace
}  // namespace zarvex
