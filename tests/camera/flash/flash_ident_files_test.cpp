// The part table's matching order and the extension flash files, without a camera.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "camera/flash/extension_flash.h"
#include "camera/flash/flash_parts.h"
#include "support/flash_ident_support.h"

namespace zarvex {
namespace {

using testing::FlashDescription;

// Each case gives a command byte, the three answer bytes and the expected type, where 0 means no
// row fits; where two rows share an answer, the earlier row must win.
TEST(FlashIdentTable, AnswersSelectTheFirstFittingRowOfTheirCommand) {
  struct Case {
    uint8_t command;
    FlashIdAnswer answer;
    uint8_t type;
  } cases[] = {
      {0x9F, {0xEF, 0x30, 0x11}, 17},  // W25X10CL
      {0x9F, {0xC8, 0x40, 0x13}, 19},  // not 35, which shares the answer
      {0x9F, {0xC2, 0x22, 0x11}, 61},  // not 63
      {0x9F, {0xC8, 0x40, 0x12}, 32},  // not 37
      {0x9F, {0x0B, 0x40, 0x11}, 48},  // not 49
      {0x90, {0x9D, 0x05, 0x7F}, 65},
      {0x90, {0x9D, 0x05, 0xC4}, 8},   // third byte does not repeat the first
      {0x90, {0x42, 0x05, 0xC2}, 74},
      {0x90, {0xBF, 0x48, 0xBF}, 64},
      {0xAB, {0x9D, 0x7B, 0x7F}, 67},
      {0x9F, {0x00, 0x62, 0x06}, 33},
      {0x9F, {0xC2, 0x05, 0xC2}, 0},   // a 0x90 answer is not looked up among 0x9F rows
      {0x90, {0xEF, 0x30, 0x11}, 0},
      {0x03, {0xEF, 0x30, 0x11}, 0},   // other commands match nothing
      {0x9F, {0xC8, 0x40, 0x16}, 0},
  };
  // A failing case prints its command and answer bytes in hex so the row can be found.
  for (const Case& c : cases)
    EXPECT_EQ(LookUpFlashType(c.answer, c.command), c.type)
        << std::hex << int(c.command) << ": " << int(c.answer[0]) << " " << int(c.answer[1]) << " " << int(c.answer[2]);

  // Type 17 is the row that the first case identifies, so its name matches the comment on that
  // case.
  const FlashPart* part = FindFlashPart(17);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part->name, "W25X10CL");
  EXPECT_EQ(part->size, 0x20000u);
  EXPECT_EQ(FindFlashPart(28)->size, 0x1000000u);
  // Type 75 has no table row even though CHKInputFlashType accepts it, so FindFlashPart returns
  // null for it.
  EXPECT_EQ(FindFlashPart(75), nullptr);
  // Each name must be strictly shorter than kFlashNameCapacity, which leaves room for the
  // terminating zero in a fixed buffer.
  for (const FlashPart& p : FlashParts()) EXPECT_LT(std::strlen(p.name), kFlashNameCapacity) << int(p.type);
}

// Both ends of the range pass without a log line; a value just above the range returns 0 and logs
// the error, and so does a negative one.
TEST(FlashIdentTable, CheckInputFlashTypeAcceptsExactly0To75) {
  testing::ProgramDirFixture dir;
  EXPECT_EQ(CHKInputFlashType(0), 1);
  EXPECT_EQ(CHKInputFlashType(75), 1);
  EXPECT_FALSE(dir.Logged("CHKInputFlashType error."));
  EXPECT_EQ(CHKInputFlashType(76), 0);
  EXPECT_TRUE(dir.Logged("CHKInputFlashType error."));
  EXPECT_EQ(CHKInputFlashType(-1), 0);
}

// Every character counts as one hex digit, so "2 000" reads as the digits 2,0,0,0,0, giving
// 0x20000.
TEST(FlashIdentExtension, HexFieldsCountEveryCharacterAsOneDigit) {
  EXPECT_EQ(ParseExtensionHex("2 000"), 0x20000u);
  EXPECT_EQ(ParseExtensionHex("400000"), 0x400000u);
  EXPECT_EQ(ParseExtensionHex("c8"), 0xC8u);
  EXPECT_EQ(ParseExtensionHex(""), 0u);
  // These expected values are pinned as the parser gives them.
  EXPECT_EQ(ParseExtensionHex("0x10"), 0x10001u);
  EXPECT_EQ(ParseExtensionHex(std::string(21, '1')), 0x10000u);
}

class FlashIdentExtensionFiles : public ::testing::Test {
 protected:
  // Each test gets its own program folder, and extension files and log lines are checked against
  // it.
  testing::ProgramDirFixture dir_;
};

TEST_F(FlashIdentExtensionFiles, SealedPlainAndDamagedFiles) {
  dir_.Extension("a_sealed.dat", FlashDescription("Sealed 4M", "C8", "40", "16", "400000"));
  dir_.Extension("b_plain.ini", FlashDescription("Plain 2M", "EF", "40", "15", "2 000"), false);
  // Forty-eight repeated bytes are neither sealed nor readable text.
  dir_.Extension("c_damaged.dat", std::string(48, '\x5A'), false);
  // A sealed file cut short: its last block no longer deciphers to text.
  auto cut = *extension_cipher::Seal(FlashDescription("Cut", "C2", "20", "16", "400000"));
  // Dropping five bytes leaves the last cipher block incomplete.
  cut.resize(cut.size() - 5);
  dir_.Extension("d_cut.dat", std::string(cut.begin(), cut.end()), false);
  dir_.Extension("e_other.txt", FlashDescription("Ignored", "C2", "20", "18", "10"), false);

  ExtensionList list;
  // Damaged files are logged and skipped without failing the call; the .txt file is not listed at
  // all, so only two entries remain, in file-name order.
  EXPECT_EQ(GetListAndDecrypt(list), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(dir_.Logged("Extension file c_damaged.dat is damaged, skipped"));
  EXPECT_TRUE(dir_.Logged("Extension file d_cut.dat is damaged, skipped"));
  // The deciphered copy keeps the file's name; plain text is used where it lies.
  EXPECT_EQ(std::filesystem::path(list[0]).filename(), "a_sealed.dat");
  EXPECT_EQ(list[1], dir_.program_.File("extension/b_plain.ini"));

  ExtensionFlashRecord record;
  // The lookup matches the three id bytes against each listed file.
  ASSERT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, &list), 0);
  EXPECT_STREQ(record.name, "Sealed 4M");
  EXPECT_EQ(record.nameW[0], u'S');
  EXPECT_EQ(record.size, 0x400000);
  EXPECT_EQ(record.commands[5], 0x20);
  EXPECT_EQ(record.commands[12], 0x00);

  ASSERT_EQ(ExtensionFlashCommandExplore(0xEF, 0x40, 0x15, record, &list), 0);
  EXPECT_EQ(record.size, 0x20000);  // "2 000": the space is a 0 digit

  // When nothing matches, the record still holds whatever the last file read put into it, so
  // callers must check the status before using the record.
  EXPECT_EQ(ExtensionFlashCommandExplore(0xC2, 0x20, 0x18, record, &list), static_cast<Status>(0x80004002));
  EXPECT_STREQ(record.name, "Plain 2M");  // the last file read
}

TEST_F(FlashIdentExtensionFiles, ListStatesAndUncustomisedRecords) {
  ExtensionFlashRecord record;
  // With no list at all the call returns 110 and fills the record with the fallback name and the
  // not-identified id.
  EXPECT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, nullptr), 110);
  EXPECT_STREQ(record.name, "xUnknown Flashx");
  EXPECT_EQ(record.Id(), flash_id::kNotIdentified);

  ExtensionList list;
  // A missing extension folder is not an error, but an empty list returns a different status from
  // a list with no match.
  EXPECT_EQ(GetListAndDecrypt(list), 0);  // no extension folder at all
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, &list), static_cast<Status>(0x80004001));

  // Without CUSTOM_FLASH = 1 a file describes no part: it carries the not-identified marker.
  std::string text = FlashDescription("Draft", "C8", "40", "16", "400000");
  // The 14 characters are exactly "CUSTOM_FLASH=1".
  text.replace(text.find("CUSTOM_FLASH=1"), 14, "CUSTOM_FLASH=0");
  dir_.Extension("draft.dat", text);
  ASSERT_EQ(GetListAndDecrypt(list), 0);
  ASSERT_EQ(list.size(), 1u);
  // The id bytes match, yet the file is reported as no match; its name is still copied into the
  // record.
  EXPECT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, &list), static_cast<Status>(0x80004002));
  EXPECT_EQ(record.Id(), flash_id::kNotIdentified);
  EXPECT_STREQ(record.name, "Draft");
}

// This counts the process's open descriptors through /proc; the iterator's own descriptor is
// counted the same way both times.
size_t OpenDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

TEST_F(FlashIdentExtensionFiles, ACopyThatCannotBeWrittenIsLeftOutAndLeavesNothingOpen) {
  dir_.Extension("part.dat", FlashDescription("Sealed 4M", "C8", "40", "16", "400000"));
  ExtensionList first;
  // Running once before measuring keeps the log file, which is opened only once, out of the
  // descriptor comparison.
  ASSERT_EQ(GetListAndDecrypt(first), 0);  // the copy exists, the log file is opened once
  ASSERT_EQ(first.size(), 1u);

  // A file-size limit below the copy's length makes its write fail part-way.
  const size_t before = OpenDescriptors();
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  ExtensionList list;
  const Status s = GetListAndDecrypt(list);
  // The limit and the handler are restored before any check, so a failing expectation cannot leave
  // the process limited.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(s, 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(OpenDescriptors(), before);
  // No file named after the partial copy may remain anywhere in the temporary tree.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.temp_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("part.dat.", 0), std::string::npos) << entry.path();
}

TEST_F(FlashIdentExtensionFiles, DefaultsOfAMinimalDescription) {
  // The file holds only the section header and the custom flag, so every other field comes from
  // the defaults.
  dir_.Extension("min.ini", "[EXTENSION_TYPE]\nCUSTOM_FLASH=1\n", false);
  ExtensionList list;
  // The status is not checked here; the ASSERT below fails if the file was not listed.
  GetListAndDecrypt(list);
  ExtensionFlashRecord record;
  ASSERT_EQ(ExtensionFlashCommandExplore(0x30, 0x64, 0x78, record, &list), 0);
  EXPECT_STREQ(record.name, "Unknown Flash");
  EXPECT_EQ(record.size, 0x20000);
  EXPECT_EQ(record.statusRegisterCount, 1);
}

}  // namespace
}  // namespace zarvex
