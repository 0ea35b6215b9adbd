/*
 * Checks how ReadCommandLine turns argument lists into the download, dump and erase flags, the
 * image, the serial, the index and the location. It also checks that Unattended() holds exactly
 * when one of the three operations is set. A parameterised table covers option prefixes, letter
 * case, values that look like options and numeric edge cases of /index. Two further tests cover
 * the raw option map and how an index compares with the number of listed cameras.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

namespace zarvex::app {
namespace {

// The expected reading of one argument list; an index of -1 means no /index value was taken.
struct LineCase {
  std::vector<std::string> args;
  bool download, dump, erase;
  std::string image;
  bool hasSerial;
  std::string serial;
  int index;
  std::string location;
  // Lets gtest name a failing case by its arguments.
  friend void PrintTo(const LineCase& c, std::ostream* os) {
    for (const auto& a : c.args) *os << a << " ";
  }
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsTheOptions) {
  const auto& c = GetParam();
  std::string line;
  // The whole argument line goes with each failure so the failing case can be identified.
  for (const auto& a : c.args) line += a + " ";
  CommandLine cl = ReadCommandLine(c.args);
  EXPECT_EQ(cl.autoDownload, c.download) << line;
  EXPECT_EQ(cl.autoDump, c.dump) << line;
  EXPECT_EQ(cl.autoErase, c.erase) << line;
  EXPECT_EQ(cl.imageArgument, c.image) << line;
  EXPECT_EQ(cl.hasSerialArgument, c.hasSerial) << line;
  EXPECT_EQ(cl.serialArgument, c.serial) << line;
  EXPECT_EQ(cl.deviceIndex, c.index) << line;
  EXPECT_EQ(cl.locationArgument, c.location) << line;
  EXPECT_EQ(cl.Unattended(), c.download || c.dump || c.erase) << line;
}

// The cases are case-sensitive: /Index, /SILENT and /SN are not recognised, while /D, /E, -S and
// -F are. A literal TRUE after /f reads as no image, the same as the TRUE that ParseOptions stores
// for an option without a value. A value before any option, or after an option that already has
// one, is dropped. /index takes leading digits ("2abc" gives 2, "abc" gives 0) and caps at
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{{}, false, false, false, "", false, "", -1, ""},
        // The value after an option belongs to the last option only.
        LineCase{{"/f", "/index", "1"}, true, false, false, "", false, "", 1, ""},
        LineCase{{"/f", "TRUE"}, true, false, false, "", false, "", -1, ""},
        LineCase{{"/Index", "1"}, false, false, false, "", false, "", -1, ""},
        LineCase{{"/f", "/Index", "1"}, true, false, false, "", false, "", -1, ""},
        LineCase{{"fw.bin", "/d"}, false, true, false, "", false, "", -1, ""},
        LineCase{{"/f", "fw.bin", "extra"}, true, false, false, "fw.bin", false, "", -1, ""},
        // An absolute path is a value whichever prefix the option had.
        LineCase{{"-f", "/home/line/fw.bin"}, true, false, false, "/home/line/fw.bin", false, "", -1, ""},
        LineCase{{"/f", "/home/line/fw.bin"}, true, false, false, "/home/line/fw.bin", false, "", -1, ""},
        LineCase{{"/s", "/srv/s"}, true, false, false, "/srv/s", false, "", -1, ""},
        LineCase{{"-S", "a.bin", "-F", "b.bin"}, true, false, false, "b.bin", false, "", -1, ""},
        LineCase{{"/silent"}, true, false, false, "", false, "", -1, ""},
        LineCase{{"-Unattended"}, true, false, false, "", false, "", -1, ""},
        LineCase{{"/SILENT"}, false, false, false, "", false, "", -1, ""},
        LineCase{{"/D"}, false, true, false, "", false, "", -1, ""},
        LineCase{{"/E"}, false, false, true, "", false, "", -1, ""},
        LineCase{{"/e", "/d"}, false, true, true, "", false, "", -1, ""},
        LineCase{{"/sn", "SN0001", "/f", "fw.bin"}, true, false, false, "fw.bin", true, "SN0001", -1, ""},
        LineCase{{"/sn"}, false, false, false, "", false, "", -1, ""},
        LineCase{{"/SN", "X"}, false, false, false, "", false, "", -1, ""},
        LineCase{{"/index", "2abc"}, false, false, false, "", false, "", 2, ""},
        LineCase{{"/index", "abc"}, false, false, false, "", false, "", 0, ""},
        LineCase{{"/index"}, false, false, false, "", false, "", -1, ""},
        // A negative number starts with "-": it is an option, not the index.
        LineCase{{"/index", "-2"}, false, false, false, "", false, "", -1, ""},
        // Past the integer range the index saturates instead of wrapping to a list position.
        LineCase{{"/index", "4294967294"}, false, false, false, "", false, "", 2147483647, ""},
        LineCase{{"/index", "4294967295"}, false, false, false, "", false, "", 2147483647, ""},
        LineCase{{"/location", "1-2.3:1.0", "/e"}, false, false, true, "", false, "", -1, "1-2.3:1.0"},
        LineCase{{"/unknown", "v", "/f"}, true, false, false, "", false, "", -1, ""}));

TEST(CommandLine, OptionMapKeepsEveryOptionWithItsValueOrTrue) {
  // Options without a following value map to "TRUE", and the 7 belongs to /Index.
  OptionMap options = ParseOptions({"-x", "/f", "/Index", "7", "/zz"});
  EXPECT_EQ(options, (OptionMap{{"x", "TRUE"}, {"f", "TRUE"}, {"Index", "7"}}));
}

TEST(CommandLine, IndexSelectsAListedCameraOrIsNotFound) {
  struct Case {
    int index, listed;
    IndexOutcome outcome;
  } cases[] = {
      {-1, 0, IndexOutcome::kNone},     {-1, 5, IndexOutcome::kNone},     {0, 1, IndexOutcome::kSelect},
      {1, 2, IndexOutcome::kSelect},    {4, 5, IndexOutcome::kSelect},    {5, 5, IndexOutcome::kNotFound},
      {0, 0, IndexOutcome::kNotFound},  {-2, 5, IndexOutcome::kNotFound}, {2147483647, 5, IndexOutcome::kNotFound},
  };
  // An index of -1 means none was given, whatever the count. Any other index selects only when 0
  // <= index < listed, so 5 of 5, 0 of 0, -2 and the capped maximum are not found.
  for (const auto& c : cases) EXPECT_EQ(ApplyDeviceIndex(c.index, c.listed), c.outcome) << c.index << " of " << c.listed;
  // The message carries the index and ends in CRLF.
  EXPECT_EQ(IndexNotFoundText(5), "Device /index 5 not found.\r\n");
}

}  // namespace
}  // namespace zarvex::app
