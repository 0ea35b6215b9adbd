/*
 * Checks the serial-string rules: how a counter marked by a run of stars in a marker line advances
 * in decimal or hex, how a random value fills that run, and how a ten-value preview is built. It
 * then reads, advances and writes SN.txt-style files, which hold the marker line and the current
 * value. Reading gives either a value or the exact message shown to the operator. Advancing
 * rewrites the file only for a counting rule with the flag set.
 */
#include <gtest/gtest.h>

#include "app/strings/string_file.h"
#include "app/strings/string_rules.h"
#include "station_fixture.h"

namespace zarvex::app {
namespace {

// Only the characters under the stars count. Carries run right to left inside that run and never
// reach the marker's fixed text. For example, "CKF3A0999-AF" becomes "CKF3A1000-AF". When every
// counter digit is already at its top, or any counter character is not a digit of the rule, there
// is no next value.
TEST(StringRules, NextValueCarriesInsideTheCounter) {
  struct Case {
    const char* marker;
    const char* value;
    StringRule rule;
    const char* next;  // nullptr: the counter is at its maximum
  } cases[] = {
      {"MyStr*****", "MyStr01099", StringRule::kDecimal, "MyStr01100"},
      {"CKF3A****-AF", "CKF3A0005-AF", StringRule::kDecimal, "CKF3A0006-AF"},
      {"CKF3A****-AF", "CKF3A0999-AF", StringRule::kDecimal, "CKF3A1000-AF"},
      {"CKF3A****-AF", "CKF3A9999-AF", StringRule::kDecimal, nullptr},
      {"AB***", "AB0F9", StringRule::kHex, "AB0FA"},
      {"AB***", "AB0FF", StringRule::kHex, "AB100"},
      {"ab***", "ab0fe", StringRule::kHex, "ab0ff"},
      {"ab***", "ab0ff", StringRule::kHex, "ab100"},
      {"X**", "X09", StringRule::kHex, "X0A"},
      {"X**", "X0e", StringRule::kHex, "X0f"},
      {"X**", "XfF", StringRule::kHex, nullptr},
      // Digits left of the counter never change, even when they look like digits.
      {"9**", "999", StringRule::kDecimal, nullptr},
      {"**9", "099", StringRule::kDecimal, "109"},
      {"X**", "X1G", StringRule::kHex, nullptr},
      {"X**", "X1A", StringRule::kDecimal, nullptr},
  };
  for (const auto& c : cases) {
    // A missing next value shows both as an all-nines or all-F counter and as a character outside
    // the rule's digits, such as G in hex or A in decimal.
    auto next = NextValue(c.marker, c.value, c.rule);
    if (c.next)
      EXPECT_EQ(next, std::string(c.next)) << c.value;
    else
      EXPECT_EQ(next, std::nullopt) << c.value;
  }
}

// Only the three starred positions change, so the "SN" prefix and the "-x" suffix survive. The
// digits already in the current value are ignored.
TEST(StringRules, RandomValueFillsOnlyTheCounterFromTheAlphabet) {
  uint32_t n = 0;
  // 71 gives the same letter as 9, which agrees with the alphabet's 62 letters asserted below.
  RandomSource sequence = [&] { return n++ * 31 + 9; };  // 9, 40, 71 -> '9', 'E', '9'
  EXPECT_EQ(RandomValue("SN***-x", "SN000-x", sequence), "SN9E9-x");
  EXPECT_EQ(std::string(kRandomAlphabet).size(), 62u);
}

// A successful preview holds ten values, each ended by CRLF. Starting at A95 reaches A99 before
// ten values, and then the text is only the error naming the last value. Because of that, callers
// must check ok rather than parse the text.
TEST(StringRules, PreviewListsTheNextTenOrTheError) {
  RandomSource zero = [] { return 0u; };
  Preview ok = PreviewValues("A**", "A08", StringRule::kDecimal, zero);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.text, "A09\r\nA10\r\nA11\r\nA12\r\nA13\r\nA14\r\nA15\r\nA16\r\nA17\r\nA18\r\n");
  Preview max = PreviewValues("A**", "A95", StringRule::kDecimal, zero);
  EXPECT_FALSE(max.ok);
  EXPECT_EQ(max.text, "\r\nReach max number in A99, stop! \r\n");
  EXPECT_EQ(PreviewValues("A**", "A0", StringRule::kHex, zero).text, "\r\nThe length of two line should be the same.\r\n");
  EXPECT_EQ(PreviewValues("A*B*", "A0B0", StringRule::kHex, zero).text, "\r\n * must be continuity (  A*B* )\r\n");
}

// One file scenario. The file is the raw content of SN.txt, and valueOrError is compared with the
// value on success or with the error text on failure.
struct ReadCase {
  const char* name;
  const char* file;  // nullptr: no file
  StringRule rule;
  bool ok;
  const char* valueOrError;
  // Lets gtest print the case's name in failure messages instead of its raw bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class StringFileReadTest : public StationDirTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(StringFileReadTest, ReadsTheValueOrTheReason) {
  const auto& c = GetParam();
  // Without a file, SN.txt is absent, which gives the "open SN.txt fail" case.
  if (c.file) dir_.Write("SN.txt", c.file);
  // The random source always answers 10, which the random cases turn into "aaa"/"aa". The counting
  // rules never call it.
  StringValue v = ReadStringValue("SN.txt", c.rule, [] { return 10u; });
  EXPECT_EQ(v.ok, c.ok) << c.name;
  EXPECT_EQ(c.ok ? v.value : v.error, c.valueOrError) << c.name;
}

// The cases cover LF and CRLF line ends and a last line with no line end. A random rule still
// gives a value on an all-nines counter. Error texts start and end with CRLF. A 33-character
// marker exceeds the 30 limit.
INSTANTIATE_TEST_SUITE_P(
    Files, StringFileReadTest,
    ::testing::Values(
        ReadCase{"decimal", "CKF3A****-AF\r\nCKF3A0005-AF\r\n", StringRule::kDecimal, true, "CKF3A0005-AF"},
        ReadCase{"dialog form without last line end", "ab***\r\nab0fe", StringRule::kHex, true, "ab0fe"},
        ReadCase{"random fills the counter", "SN***\nSN000\n", StringRule::kRandom, true, "SNaaa"},
        ReadCase{"random keeps a full counter", "SN**\nSN99\n", StringRule::kRandom, true, "SNaa"},
        ReadCase{"missing file", nullptr, StringRule::kHex, false, "\r\nopen SN.txt fail\r\n"},
        ReadCase{"two runs of stars", "A**B**\nA00B00\n", StringRule::kHex, false,
                 "\r\n * must be continuity (  A**B** )\r\n"},
        ReadCase{"marker longer than 30", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234**\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123400\n",
                 StringRule::kHex, false, "\r\nString length must <= 30\r\n"},
        ReadCase{"lines of different length", "A***\nA0001\n", StringRule::kDecimal, false,
                 "\r\nThe length of two line should be the same.\r\n"},
        ReadCase{"only the marker", "A***\n", StringRule::kDecimal, false,
                 "\r\nThe length of two line should be the same.\r\n"},
        ReadCase{"decimal at its maximum", "CKF3A****-AF\nCKF3A9999-AF\n", StringRule::kDecimal, false,
                 "\r\nReach max number (9999...) in SN.txt, stop burning! \r\n"},
        ReadCase{"hex at its maximum in mixed case", "X***\nXfFf\n", StringRule::kHex, false,
                 "\r\nReach max number (FFFF...) in SN.txt, stop burning! \r\n"},
        ReadCase{"decimal with a hex digit", "X***\nX0A0\n", StringRule::kDecimal, false,
                 "\r\nThe  chars must be 0~9 in SN.txt \r\n"},
        ReadCase{"hex with another letter", "X***\nX0G0\n", StringRule::kHex, false,
                 "\r\nThe  chars must be 0~f in SN.txt \r\n"},
        // A string without a counter cannot be advanced: it could only be burned twice.
        ReadCase{"no counter under a counting rule", "ACME\nACME\n", StringRule::kDecimal, false,
                 "\r\nReach max number (9999...) in SN.txt, stop burning! \r\n"}),
    [](const auto& info) {
      // gtest parameter names may hold only letters, digits and underscores, so spaces and other
      // signs become '_'.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

using StringFileTest = StationDirTest;

// An empty result means success. The rewrite always ends both lines with CRLF, even though the
// input used LF and had no final line end.
TEST_F(StringFileTest, AdvanceRewritesMarkerAndNextValueWithLineEnds) {
  dir_.Write("SN.txt", "MyStr*****\nMyStr01099");
  // An empty random source is enough because the decimal rule does not draw from it.
  StringValue v = ReadStringValue("SN.txt", StringRule::kDecimal, {});
  ASSERT_TRUE(v.ok);
  EXPECT_EQ(AdvanceStringValue("SN.txt", StringRule::kDecimal, v.marker, v.current, true), "");
  EXPECT_EQ(dir_.Read("SN.txt"), "MyStr*****\r\nMyStr01100\r\n");
}

// Decimal without the flag, and random or shop-floor with it, all leave the LF file byte for byte
// and report no error.
TEST_F(StringFileTest, OnlyCountingRulesWithTheFlagAdvance) {
  struct Case {
    StringRule rule;
    bool flag;
  } cases[] = {{StringRule::kDecimal, false}, {StringRule::kRandom, true}, {StringRule::kShopFloor, true}};
  for (const auto& c : cases) {
    dir_.Write("SN.txt", "A**\nA11\n");
    EXPECT_EQ(AdvanceStringValue("SN.txt", c.rule, "A**", "A11", c.flag), "");
    EXPECT_EQ(dir_.Read("SN.txt"), "A**\nA11\n");
  }
}

TEST_F(StringFileTest, AFileThatCannotBeReplacedIsReportedAndKept) {
  // A rewrite failure comes back as text without the leading CRLF that read errors carry.
  EXPECT_EQ(AdvanceStringValue("no/such/SN.txt", StringRule::kHex, "A*", "A1", true), "open no/such/SN.txt fail\r\n");
}

// The dialog's save leaves the value without a line end, which is the form the "dialog form" read
// case accepts.
TEST_F(StringFileTest, DialogSaveWritesNoLineEndAfterTheValue) {
  ASSERT_TRUE(WriteStringFile("iSerialNumber.txt", "CKF3A****-AF", "CKF3A0005-AF"));
  EXPECT_EQ(dir_.Read("iSerialNumber.txt"), "CKF3A****-AF\r\nCKF3A0005-AF");
}

}  // namespace
}  // namespace zarvex::app
