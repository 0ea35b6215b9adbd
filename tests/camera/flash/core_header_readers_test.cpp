// The readers of the image header in flash, per family, with and without the signature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core_bench_fixture.h"

namespace zarvex::test {
namespace {

// Tests GetStringTableBase and GetHeaderWord of the core context against an image header written
// to simulated flash at address 0. OpenWithHeader writes six bytes: the first is 0x89 with the
// signature or 0x88 without, and bytes 4 and 5 hold the table address 0x0180, big-endian. It then
// fills the table with words derived from their own offset, so WordAt predicts any field. Families
// with a header read fields at fixed offsets from the table; 5310 returns the table pointer
// itself, and families without a header return fixed values.
struct HeaderCase {
  const char* chip;
  uint32_t stringTableField;  // offset from the header table; 0: the family has none
  uint32_t wordBase;          // word n lives at table + wordBase + 2n; 0: the value is the pointer
};

class HeaderReaderTest : public CoreBenchTest, public ::testing::WithParamInterface<HeaderCase> {
 protected:
  static constexpr uint32_t kTable = 0x0180;
  void OpenWithHeader(bool signature) {
    OpenCamera(CameraJson(GetParam().chip));
    SetFlash(0, {static_cast<uint8_t>(signature ? 0x89 : 0x88), 0x21, 0x00, 0x00, kTable >> 8, kTable & 0xFF});
    std::vector<uint8_t> table(0x100);
    for (size_t i = 0; i < table.size(); i += 2) {
      // Each word is big-endian. Offset 6, for example, holds 0xA3 0x03, so WordAt(6) is 0xA303.
      table[i] = static_cast<uint8_t>(0xA0 + i / 2);
      table[i + 1] = static_cast<uint8_t>(i / 2);
    }
    SetFlash(kTable, table);
  }
  static uint32_t WordAt(uint32_t offset) { return ((0xA0 + offset / 2) << 8) | (offset / 2); }
};

TEST_P(HeaderReaderTest, ReadsTheFamilyFieldsBehindTheSignature) {
  OpenWithHeader(true);
  const HeaderCase& c = GetParam();
  uint32_t value = 0x12345678;
  ASSERT_EQ(context_.GetStringTableBase(&value), 0);
  EXPECT_EQ(value, c.stringTableField ? WordAt(c.stringTableField) : 0x12345678u) << "others leave the value";
  ASSERT_EQ(context_.GetHeaderWord(&value, 3), 0);
  // For 5303, word 3 lies at 32 + 6 = 38, so the expected value is WordAt(38) = 0xB313.
  EXPECT_EQ(value, c.wordBase ? WordAt(c.wordBase + 6) : kTable);
}

TEST_P(HeaderReaderTest, WithoutTheSignatureEveryFieldIsAllOnes) {
  OpenWithHeader(false);
  uint32_t value = 0;
  // The fields are requested with the signature byte absent.
  ASSERT_EQ(context_.GetHeaderWord(&value, 3), 0);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  if (GetParam().stringTableField) {
    ASSERT_EQ(context_.GetStringTableBase(&value), 0);
    EXPECT_EQ(value, 0xFFFFFFFFu);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, HeaderReaderTest,
                         ::testing::Values(HeaderCase{"5303", 116, 32}, HeaderCase{"5304", 122, 34},
                                           HeaderCase{"5308", 122, 34}, HeaderCase{"5309", 122, 34},
                                           HeaderCase{"5306", 156, 42}, HeaderCase{"5310", 0, 0}));

struct FixedCase {
  const char* chip;
  uint32_t value;
  Status status;
};

class FixedHeaderWordTest : public CoreBenchTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedHeaderWordTest, FamiliesWithoutTheHeaderAnswerFixedValues) {
  OpenCamera(CameraJson(GetParam().chip));
  uint32_t value = 0x12345678;
  EXPECT_EQ(context_.GetHeaderWord(&value, 0), GetParam().status);
  EXPECT_EQ(value, GetParam().value);
}

// 5305 writes a value of 0 and still returns status 1.
INSTANTIATE_TEST_SUITE_P(Families, FixedHeaderWordTest,
                         ::testing::Values(FixedCase{"5301", 0xB7E0, 0}, FixedCase{"5302", 0x7830, 0},
                                           FixedCase{"5307", 0, 0}, FixedCase{"5305", 0, 1}));

}  // namespace
}  // namespace zarvex::test
