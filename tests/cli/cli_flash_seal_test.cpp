// zarvex-cli flash seal: a description being sealed is checked field by field; a typing
// mistake is refused with the field's name and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

// The description with one line replaced (or removed, with an empty replacement).
std::string With(const std::string& line, const std::string& replacement) {
  // The tests' own copy of the description, so each case edits it without touching the shared
  // text.
  std::string text = test::kFlashDescription;
  // Matching the line with its newline means the last line of the description must end in a
  // newline to be found.
  const auto at = text.find(line + "\n");
  // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a string.
  EXPECT_NE(at, std::string::npos) << line;
  // The length plus one takes the newline too, so an empty replacement removes the whole line;
  // removing "PP32=00" this way is what makes the tool report "PP32 is missing".
  text.replace(at, line.size() + 1, replacement.empty() ? "" : replacement + "\n");
  return text;
}

// The unedited description must seal.
TEST(CliFlashSeal, AWellFormedDescriptionIsSealed) {
  testing::ScratchDir dir;
  const test::CliRun r =
      test::RunCli("flash seal --json " + dir.Write("part.ini", test::kFlashDescription) + " " + dir.File("part.dat"));
  ASSERT_EQ(r.exit, 0) << r.err;
  // 4194304 is 0x400000, the description's FLASH_SIZE=400000 read as hexadecimal.
  EXPECT_NE(r.out.find("\"size\":4194304"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.File("part.dat")));
}

// Each case changes one line, and the error must name the section and field. Nothing may be
// written.
TEST(CliFlashSeal, EveryFieldIsCheckedAndNamed) {
  struct Case {
    std::string description;
    std::string says;
  };
  // Shared by the two out-of-range sizes: 0x4000 is below 0x8000, and 0x2000000 is above
  // 0x1000000, whose case checks only the start of the rule.
  const std::string sizeRule = "must be a power of two from 0x8000 to 0x1000000";
  for (const Case& c : {
           // The cases cover a non-hex digit, a value too short or too long ("40000000" has eight
           // digits against a limit of seven), a value too large for a byte, a size that is not a
           // power of two, and a missing field; renaming "[FLASH_ID]" makes its fields missing
           // from that section, and a text with no sections is not a description at all.
           Case{With("MANU_ID=C8", "MANU_ID=ZZ"), "[FLASH_ID] MANU_ID \"ZZ\" is not hexadecimal"},
           Case{With("DEVICE_ID=16", "DEVICE_ID="), "[FLASH_ID] DEVICE_ID \"\" must be 1 to 3"},
           Case{With("INSTRUCTION=40", "INSTRUCTION=140"), "[FLASH_ID] INSTRUCTION 0x140 does not fit in a byte"},
           Case{With("WRSR=01", "WRSR=0x1"), "[FLASH_COMMAND] WRSR \"0x1\" is not hexadecimal"},
           Case{With("WREN=06", "WREN=0006"), "[FLASH_COMMAND] WREN \"0006\" must be 1 to 3"},
           Case{With("PP32=00", ""), "[FLASH_COMMAND] PP32 is missing"},
           Case{With("FLASH_SIZE=400000", "FLASH_SIZE=4O0000"), "[OTHERS] FLASH_SIZE \"4O0000\" is not hexadecimal"},
           Case{With("FLASH_SIZE=400000", "FLASH_SIZE=300000"), "[OTHERS] FLASH_SIZE 0x300000 must be a power of two"},
           Case{With("FLASH_SIZE=400000", "FLASH_SIZE=40000000"), "[OTHERS] FLASH_SIZE \"40000000\" must be 1 to 7"},
           Case{With("FLASH_SIZE=400000", "FLASH_SIZE=4000"), "[OTHERS] FLASH_SIZE 0x4000 " + sizeRule},
           Case{With("FLASH_SIZE=400000", "FLASH_SIZE=2000000"), "[OTHERS] FLASH_SIZE 0x2000000 must be"},
           Case{With("FLASH_SIZE=400000", ""), "[OTHERS] FLASH_SIZE is missing"},
           Case{With("REGISTER_STATUS_COUNT=1", "REGISTER_STATUS_COUNT=x"), "[OTHERS] REGISTER_STATUS_COUNT \"x\""},
           Case{With("[FLASH_ID]", "[FLASH_IDS]"), "[FLASH_ID] MANU_ID is missing"},
           Case{With("CUSTOM_FLASH=1", "CUSTOM_FLASH=0"), "[EXTENSION_TYPE] CUSTOM_FLASH must be 1"},
           Case{With("NAME=XY25Q32", ""), "[EXTENSION_TYPE] NAME is missing"},
           Case{"NAME=XY25Q32\n", "is not a flash description"},
       }) {
    // A fresh directory per case, so a part.dat left by an earlier case cannot affect the check
    // that nothing was written.
    testing::ScratchDir dir;
    const test::CliRun r = test::RunCli("flash seal " + dir.Write("part.ini", c.description) + " " + dir.File("part.dat"));
    EXPECT_EQ(r.exit, 1) << c.says << "\n" << r.err;
    // The case's text needs only to appear somewhere in standard error, so a case can check just
    // the start of a message.
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("part.dat"))) << c.says;
  }
}

// Input is refused by kind and size before any parsing.
TEST(CliFlashSeal, TheDescriptionIsReadOnlyAsARegularFileOfAtMost64KiB) {
  testing::ScratchDir dir;
  // Padded with zero bytes to 65537 bytes, one more than the 64 KiB limit.
  std::filesystem::resize_file(dir.Write("huge.ini", test::kFlashDescription), (64 << 10) + 1);
  // /dev/zero is a character device, and none.ini is never created, so the system's ENOENT text is
  // expected.
  for (const auto& [file, says] : {std::pair<std::string, std::string>{"/dev/zero", "not a regular file"},
                                   {dir.File("huge.ini"), "larger than 65536 bytes"},
                                   {dir.File("none.ini"), "No such file or directory"}}) {
    const test::CliRun r = test::RunCli("flash seal " + file + " " + dir.File("part.dat"));
    EXPECT_EQ(r.exit, 1) << file;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zarvex
