/*
 * Checks how the startup image argument is resolved. A path that exists is returned unchanged, and
 * a bare name is looked up in the program directory, here the fixture's directory. A missing or
 * empty argument yields nothing. ResolveStartupImage returns 9 for a missing image, leaves the
 * caller's path untouched, writes "9" to Result.txt and logs the failure; it writes a dated log
 * only when the settings turn Log on. A found image only fills the path.
 */
#include "app/startup/image_argument.h"

#include "app/reporting/result_files.h"

#include <gtest/gtest.h>

#include "station_fixture.h"

namespace zarvex::app {
namespace {

using ImageArgumentTest = StationDirTest;

TEST_F(ImageArgumentTest, FoundAsGivenOrInTheProgramDirectory) {
  const std::string absolute = dir_.Write("fw.bin", "x");
  EXPECT_EQ(ResolveImageArgument(absolute), absolute);
  EXPECT_EQ(ResolveImageArgument("fw.bin"), dir_.File("fw.bin"));
  EXPECT_EQ(ResolveImageArgument("nothing.bin"), std::nullopt);
  EXPECT_EQ(ResolveImageArgument(dir_.File("nothing.bin")), std::nullopt);
  EXPECT_EQ(ResolveImageArgument(""), std::nullopt);
}

TEST_F(ImageArgumentTest, AMissingImageEndsTheRunWithNineAndItsFiles) {
  struct Case {
    const char* settings;
    bool datedLog;
  } cases[] = {{"", false}, {"[SETTING]\nLog=1\n", true}};
  for (const auto& c : cases) {
    ToolSettings settings = LoadToolSettings(Settings(c.settings));
    RecordingSurface surface;
    StationLog log(&surface);
    log.SetUnattended(true);
    std::string path = "unchanged";
    EXPECT_EQ(ResolveStartupImage("missing.bin", settings, log, path), 9);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(dir_.Read("Result.txt"), "9");
    EXPECT_EQ(surface.log, "Cannot open : missing.bin\r\n");
    // In Log.txt the line follows a bracketed prefix, and each CRLF of the text comes out as CR CR
    // LF, so the search expects "\r\r\n" twice.
    EXPECT_NE(dir_.Read("Log.txt").find("] Cannot open : missing.bin\r\r\n\r\r\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(DatedLogPath()), c.datedLog) << c.settings;
  }
}

TEST_F(ImageArgumentTest, AFoundImageWritesNothing) {
  dir_.Write("fw.bin", "x");
  ToolSettings settings = LoadToolSettings(Settings("[SETTING]\nLog=1\n"));
  StationLog log;
  std::string path;
  EXPECT_EQ(ResolveStartupImage("fw.bin", settings, log, path), 0);
  EXPECT_EQ(path, dir_.File("fw.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Result.txt")));
  EXPECT_EQ(log.Pane(), "");
}

}  // namespace
}  // namespace zarvex::app
