/*
 * Checks the INI readers and writer: section and key lookup ignores case and the first match wins,
 * values are trimmed and read as leading decimal digits, string reads copy into a bounded buffer,
 * and writes edit one key in place, add keys and sections, or create the file. Files that are
 * missing, too large or not regular read as absent and are never rewritten.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/profile.h"
#include "platform/os/whole_file.h"
#include "support/scratch_dir.h"

namespace zarvex::platform {
namespace {

struct IntCase {
  const char* name;
  std::string file;  // empty: no file at all
  const char* section;
  const char* key;
  int expected;      // with default 77
};

class ProfileIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntTest, ReadsLikeTheSystemReader) {
  testing::ScratchDir dir;
  const auto& c = GetParam();
  // An empty file text means no file is written and the missing path is read instead.
  std::string path = c.file.empty() ? dir.File("missing.ini") : dir.Write("setting.ini", c.file);
  EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 77, path), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    TrickyFiles, ProfileIntTest,
    ::testing::Values(
        IntCase{"missing file", "", "SETTING", "LogLevel", 77},
        IntCase{"empty file", std::string(), "SETTING", "LogLevel", 77},
        IntCase{"missing section", "[OTHER]\nLogLevel=5\n", "SETTING", "LogLevel", 77},
        IntCase{"missing key", "[SETTING]\nOther=5\n", "SETTING", "LogLevel", 77},
        IntCase{"case of section and key", "[setting]\nLOGLEVEL=5\n", "SETTING", "LogLevel", 5},
        IntCase{"first duplicate wins", "[SETTING]\nLogLevel=5\nLogLevel=9\n", "SETTING", "LogLevel", 5},
        IntCase{"first section of a name wins", "[SETTING]\nA=1\n[SETTING]\nLogLevel=9\n", "SETTING", "LogLevel", 77},
        IntCase{"spaces around =", "[ SETTING ]\n  LogLevel  =   42  \n", "SETTING", "LogLevel", 42},
        IntCase{"CRLF line ends", "[SETTING]\r\nLogLevel=64\r\nX=1\r\n", "SETTING", "LogLevel", 64},
        IntCase{"leading digits then text", "[SETTING]\nLogLevel=12abc\n", "SETTING", "LogLevel", 12},
        IntCase{"no leading digit", "[SETTING]\nLogLevel=abc\n", "SETTING", "LogLevel", 77},
        IntCase{"empty value", "[SETTING]\nLogLevel=\n", "SETTING", "LogLevel", 77},
        IntCase{"negative number", "[SETTING]\nLogLevel=-5\n", "SETTING", "LogLevel", -5},
        IntCase{"key in the next section is not ours", "[SETTING]\n[DBG]\nLogLevel=3\n", "SETTING", "LogLevel", 77},
        IntCase{"last line without line end", "[SETTING]\nLogLevel=8", "SETTING", "LogLevel", 8},
        IntCase{"binary garbage", std::string("\x00\xff\x01[\x80=\n\x00\x00", 9), "SETTING", "LogLevel", 77},
        IntCase{"line longer than any buffer", "[SETTING]\nJunk=" + std::string(100000, 'x') + "\nLogLevel=3\n",
                "SETTING", "LogLevel", 3}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // _: "spaces around =" turns into spaces_around__.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ProfileString, CopiesAtMostCapacityMinusOneAndTheDefaultWhenMissing) {
  testing::ScratchDir dir;
  auto path = dir.Write("s.ini", "[Path]\r\nDir = \"C:\\EMES\\in\" \r\n");
  char out[6];
  // With room for 6 bytes, 5 characters and the terminating NUL are copied and 5 is returned;
  // section and key match regardless of case.
  EXPECT_EQ(GetPrivateProfileString("path", "dir", "", out, sizeof out, path), 5u);
  EXPECT_STREQ(out, "C:\\EM");
  // The quotes and the spaces around the value are removed, so the text inside the quotes comes
  // back whole.
  EXPECT_EQ(GetPrivateProfileString("Path", "Dir", "", path), "C:\\EMES\\in");
  EXPECT_EQ(GetPrivateProfileString("Path", "Nope", "fallback", path), "fallback");
  // A capacity of 0 copies nothing and returns 0.
  EXPECT_EQ(GetPrivateProfileString("Path", "Dir", "x", out, 0, path), 0u);
}

TEST(ProfileWrite, ChangesOneKeyInPlaceAndKeepsTheRest) {
  testing::ScratchDir dir;
  const std::string original = "; comment\r\n[SETTING]\r\nLogLevel=12\r\nlogtotemp = 0\r\n\r\n[DBG]\r\nDbg_Print_d=4\r\n";
  auto path = dir.Write("setting.ini", original);
  // The key is found regardless of case and its line is rewritten with the caller's spelling and
  // no spaces around =, while the comment, the blank line and every CRLF stay as they were.
  ASSERT_TRUE(WritePrivateProfileString("setting", "LogToTemp", "1", path));
  EXPECT_EQ(dir.Read("setting.ini"),
            "; comment\r\n[SETTING]\r\nLogLevel=12\r\nLogToTemp=1\r\n\r\n[DBG]\r\nDbg_Print_d=4\r\n");

  // A key new to an existing section and a section new to the file are both added, and the keys
  // already there still read back.
  ASSERT_TRUE(WritePrivateProfileString("DBG", "New", "7", path));
  ASSERT_TRUE(WritePrivateProfileString("Extra", "K", "v", path));
  EXPECT_EQ(GetPrivateProfileInt("DBG", "New", 0, path), 7);
  EXPECT_EQ(GetPrivateProfileInt("DBG", "Dbg_Print_d", 0, path), 4);
  EXPECT_EQ(GetPrivateProfileString("extra", "k", "", path), "v");
  EXPECT_EQ(GetPrivateProfileInt("SETTING", "LogLevel", 0, path), 12);
}

TEST(ProfileWrite, CreatesTheFileAndFailsWhereItCannotWrite) {
  testing::ScratchDir dir;
  ASSERT_TRUE(WritePrivateProfileString("A", "B", "C", dir.File("new.ini")));
  // A created file uses CRLF line ends; a folder that does not exist is not created, so that write
  // fails.
  EXPECT_EQ(dir.Read("new.ini"), "[A]\r\nB=C\r\n");
  EXPECT_FALSE(WritePrivateProfileString("A", "B", "C", dir.File("no/such/dir/x.ini")));
}

// The profile functions have no error channel: a settings file that is too large or not a
// regular file reads as missing, and a write never replaces a file it could not read.
TEST(ProfileFiles, AnOversizedOrNonRegularFileReadsAsMissingAndIsNotRewritten) {
  testing::ScratchDir dir;
  const std::string huge = dir.Write("setting.ini", "[SETTING]\nLogLevel=5\n");
  // One byte over kWholeFileLimit; resize_file keeps the first 21 bytes, which the last check
  // compares.
  std::filesystem::resize_file(huge, kWholeFileLimit + 1);
  for (const std::string& path : {huge, std::string("/dev/null"), dir.path().string()}) {
    EXPECT_EQ(GetPrivateProfileInt("SETTING", "LogLevel", 77, path), 77) << path;
    EXPECT_EQ(GetPrivateProfileString("SETTING", "LogLevel", "none", path), "none") << path;
  }
  // The refused write leaves both the size and the opening text as they were.
  EXPECT_FALSE(WritePrivateProfileString("SETTING", "LogLevel", "6", huge));
  EXPECT_EQ(std::filesystem::file_size(huge), kWholeFileLimit + 1);
  EXPECT_EQ(dir.Read("setting.ini").substr(0, 21), "[SETTING]\nLogLevel=5\n");
}

}  // namespace
}  // namespace zarvex::platform
