/*
 * Runs the update check against a shell-script updater that saves its standard input.
 * RunUpdateCheck writes gup.xml into the temporary folder, starts the updater, pipes the document
 * to it and returns the child's pid, or -1 on failure. The tests cover the document's exact text
 * and XML escaping, how version text is normalised, and the Overwrite and KeepGup settings. They
 * also check that a symlink placed at gup.xml is replaced, and that failures are reported only
 * through the debug output sink.
 */
#include "app/selfupdate/update_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/selfupdate/update_document.h"
#include "platform/os/debug_output.h"
#include "platform/os/process.h"
#include "support/scratch_dir.h"

namespace zarvex::app {
namespace {

// The check against a stand-in updater that keeps what it reads on its standard input.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script copies whatever reaches its standard input to "<its own path>.received", so each
    // test can read what the updater was given.
    const std::string updater = dir_.Write("updater", "#!/bin/sh\ncat > \"$0.received\"\n");
    std::filesystem::permissions(updater, std::filesystem::perms::owner_all);
    // The temporary folder ends with '/' because the document path is formed by appending gup.xml.
    // The source path contains a space, and the spaced, comma-separated version normalises to
    // 0.3.1.
    place_ = {dir_.path().string() + "/", updater, "/opt/line station", "0, 3 ,1"};
  }
  // Runs the check and waits for the stand-in to finish; what it received.
  std::string Check(const UpdateSettings& settings) {
    const pid_t pid = RunUpdateCheck(settings, place_);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(platform::WaitForExit(pid), 0);
    return dir_.Read("updater.received");
  }
  bool DocumentExists() const { return std::filesystem::exists(dir_.File("gup.xml")); }

  testing::ScratchDir dir_;
  UpdateCheckPlace place_;
};

// The server address's '&', '<' and '>' appear escaped as entities. The normalised version fills
// both Version and Param. silentCheck 0 gives SilentMode "no".
TEST_F(UpdateCheckTest, TheDocumentHoldsTheStationsLinesInUtf8WithoutAMark) {
  UpdateSettings settings;
  settings.silentCheck = 0;
  settings.server = "http://line.example/query?a=1&b=<2>";
  const std::string expected =
      "<?xml version=\"1.0\" ?>\n"
      "<!-- Dynamic generate XML, for zarvex-update -->\n"
      "<GUPInput>\n"
      "<Version>0.3.1</Version>\n"
      "<Param>0.3.1</Param>\n"
      "<InfoUrl>http://line.example/query?a=1&amp;b=&lt;2&gt;</InfoUrl>\n"
      "<SoftwareName></SoftwareName>\n"
      "<ClassName2Close></ClassName2Close>\n"
      "<SourcePath>/opt/line station</SourcePath>\n"
      "<MessageBoxTitle isModal=\"no\"> update</MessageBoxTitle>\n"
      "<SilentMode>no</SilentMode>\n"
      "</GUPInput>\n";
  EXPECT_EQ(Check(settings), expected);
  EXPECT_EQ(dir_.Read("gup.xml"), expected);  // KeepGup 1 keeps it

  // The updater reads back what the station meant, the escaped address included.
  const auto parsed = ParseUpdateDocument(expected);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->infoUrl, settings.server);
  EXPECT_EQ(parsed->version, "0.3.1");
  EXPECT_EQ(parsed->sourcePath, "/opt/line station");
  EXPECT_FALSE(parsed->silent);
  // Any nonzero value counts as silent, 7 as much as 1.
  settings.silentCheck = 7;
  EXPECT_NE(Check(settings).find("<SilentMode>yes</SilentMode>\n"), std::string::npos);
}

// Spaces around each part are trimmed, and commas or dots both act as separators. Text that mixes
// the two, as in "1.2, 3", is returned unchanged, and empty text stays empty.
TEST(UpdateVersionTest, VersionTextsAreSplitTrimmedAndJoinedWithDots) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  for (const Case& c : {Case{"3.0.2.56", "3.0.2.56"}, Case{" 3 . 0 .2 ", "3.0.2"}, Case{"3, 0, 2, 56", "3.0.2.56"},
                        Case{"1.2, 3", "1.2, 3"}, Case{"7", "7"}, Case{"", ""}}) {
    EXPECT_EQ(NormaliseVersion(c.text), c.normalised) << c.text;
  }
}

// With overwrite 0, an existing regular gup.xml is used as is and the updater receives those
// bytes. With 1, it is regenerated.
TEST_F(UpdateCheckTest, OverwriteZeroUsesTheDocumentThatIsThere) {
  const std::string earlier = dir_.Write("gup.xml", "<GUPInput>earlier</GUPInput>\n");
  UpdateSettings settings;
  settings.overwrite = 0;
  EXPECT_EQ(Check(settings), "<GUPInput>earlier</GUPInput>\n");
  EXPECT_EQ(dir_.Read("gup.xml"), "<GUPInput>earlier</GUPInput>\n");

  settings.overwrite = 1;
  EXPECT_NE(Check(settings).find("<Version>0.3.1</Version>"), std::string::npos);
  EXPECT_NE(dir_.Read("gup.xml").find("<Version>0.3.1</Version>"), std::string::npos);
}

TEST_F(UpdateCheckTest, OverwriteZeroReplacesALinkLeftInTheTemporaryFolder) {
  // Somebody else's file behind a link must not steer the updater; the link itself is replaced.
  const std::string foreign = dir_.Write("foreign.xml", "<InfoUrl>http://elsewhere</InfoUrl>\n");
  std::filesystem::create_symlink(foreign, dir_.File("gup.xml"));
  UpdateSettings settings;
  settings.overwrite = 0;
  EXPECT_NE(Check(settings).find("<Version>0.3.1</Version>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::is_symlink(dir_.File("gup.xml")));
  EXPECT_EQ(dir_.Read("foreign.xml"), "<InfoUrl>http://elsewhere</InfoUrl>\n");
}

// The updater still receives the whole document because it arrives through the pipe, not by
// reading the deleted file.
TEST_F(UpdateCheckTest, KeepGupZeroDeletesTheDocumentYetTheUpdaterReadsItWhole) {
  UpdateSettings settings;
  settings.keepUpdaterFiles = 0;
  const pid_t pid = RunUpdateCheck(settings, place_);
  EXPECT_FALSE(DocumentExists());  // gone before the updater has necessarily read a byte
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::WaitForExit(pid), 0);
  EXPECT_NE(dir_.Read("updater.received").find("</GUPInput>\n"), std::string::npos);
}

// Both failures return -1 without starting anything visible. The second call is reported as a
// write failure, so the document is written before the missing updater matters.
TEST_F(UpdateCheckTest, FailuresGoOnlyToTheDebuggerOutput) {
  std::string debug;
  platform::SetDebugOutputSink([&](const std::string& line) { debug += line; });
  place_.updater = dir_.File("not-installed");
  EXPECT_EQ(RunUpdateCheck(UpdateSettings(), place_), -1);
  place_.temporaryFolder = dir_.File("no-such-folder") + "/";
  EXPECT_EQ(RunUpdateCheck(UpdateSettings(), place_), -1);
  // Clears the sink before the captured local string goes out of scope.
  platform::SetDebugOutputSink({});
  EXPECT_NE(debug.find("cannot start " + dir_.File("not-installed")), std::string::npos) << debug;
  EXPECT_NE(debug.find("cannot write " + place_.temporaryFolder + "gup.xml"), std::string::npos) << debug;
}

}  // namespace
}  // namespace zarvex::app
