/*
 * Checks, code by code, what ResultBarFor gives a finished operation: caption, bar colour,
 * optional text and background colours, and that the percentage is hidden. The code is streamed
 * into each failed expectation, so a failure names its row.
 */
#include "app/reporting/result_bar.h"

#include <gtest/gtest.h>

namespace zarvex::app {
namespace {

TEST(ResultBar, ColoursAndCaptionByCode) {
  struct Case {
    int code;
    const char* caption;
    uint32_t bar;
    // Text and background are optional; each row expects one of the two set and the other left as
    // nullopt, and the codes in the grey group set only the background.
    std::optional<uint32_t> text;
    std::optional<uint32_t> background;
  } cases[] = {
      {0, "Success", 0x00FF00, 0x000000, std::nullopt},
      {1, "Download fail", 0xFF0000, 0xFFFFFF, std::nullopt},
      {9, "FW load fail", 0xFF0000, 0xFFFFFF, std::nullopt},
      {10, "Device has been protected", 0xFF0000, 0xFFFFFF, std::nullopt},
      {31, "Device not found", 0xFF0000, 0xFFFFFF, std::nullopt},
      {101, "Cannot find Manufacturer in EMES folder", 0xFF0000, 0xFFFFFF, std::nullopt},
      {0x5566, "Unknown error", 0xFF0000, 0xFFFFFF, std::nullopt},
      {0x5567, "User abort", 0x0000FF, 0xFFFFFF, std::nullopt},
      // Codes no failure colour names stay grey.
      {4, "Device lost", 0x646464, std::nullopt, 0xD2D2D2},
      {5, "Device previewing", 0x646464, std::nullopt, 0xD2D2D2},
      {11, "Update string fail", 0x646464, std::nullopt, 0xD2D2D2},
      {30, "", 0x646464, std::nullopt, 0xD2D2D2},
      {-1, "", 0x646464, std::nullopt, 0xD2D2D2},
  };
  for (const auto& c : cases) {
    ResultBar bar = ResultBarFor(c.code);
    EXPECT_EQ(bar.caption, c.caption) << c.code;
    EXPECT_EQ(bar.bar, c.bar) << c.code;
    EXPECT_EQ(bar.text, c.text) << c.code;
    EXPECT_EQ(bar.background, c.background) << c.code;
    EXPECT_FALSE(bar.showPercent);
  }
}

}  // namespace
}  // namespace zarvex::app
