/*
 * Tests BurnStrings and ShownStringValue, which produce the string values written into a camera
 * image for each kind, taken from a counter file, the shop-floor input name, or a serial passed
 * in. Kind configures one kind for burning; Burn builds a ShopFloor and a StringBurn over the
 * shared settings and log, and passes a writer that records the order and value of each write and
 * fails on the kind in failOn_. Counter files sit in the scratch program directory, shop-floor
 * inputs in its in folder.
 */
#include "app/strings/string_burn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "station_fixture.h"

namespace zarvex::app {
namespace {

class StringBurnTest : public StationDirTest {
 protected:
  void SetUp() override {
    StationDirTest::SetUp();
    std::filesystem::create_directories(dir_.path() / "in");
    settings_.sfIn = dir_.File("in") + "/";
    settings_.shopFloorEnable = 1;
  }
  void Kind(StringKind kind, const char* file, StringRule rule, bool autoPlus) {
    StringSettings& s = settings_.String(kind);
    s.file = file;
    s.burn = 1;
    s.rule = rule;
    s.autoPlus = autoPlus;
  }
  int Burn(std::optional<std::string> serial = std::nullopt) {
    ShopFloor shopFloor(settings_);
    StringBurn burn{settings_, shopFloor, log_, [] { return 0u; }, std::move(serial)};
    return BurnStrings(burn, [&](StringKind kind, const std::string& value) {
      order_.push_back(kind);
      written_[kind] = value;
      // A failed write is reported as 1, which Burn's tests then see as a result of 11.
      return failOn_ && *failOn_ == kind ? 1 : 0;
    });
  }
  ToolSettings settings_;
  StationLog log_;
  std::vector<StringKind> order_;
  std::map<StringKind, std::string> written_;
  std::optional<StringKind> failOn_;
};

TEST_F(StringBurnTest, BurnsInOrderAndUsesUpEachValueOnceWritten) {
  // The first line is a pattern whose * mark the counter digits; the second is the next value to
  // burn.
  dir_.Write("SN.txt", "MyStr*****\r\nMyStr01099\r\n");
  dir_.Write("iS.txt", "ab***\r\nab0fe\r\n");
  dir_.Write("iP.txt", "P**\r\nP07\r\n");
  dir_.Write("in/LINE42.txt", "");
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kDecimal, true);
  Kind(StringKind::kSerialDescriptor, "iS.txt", StringRule::kHex, true);
  Kind(StringKind::kProduct, "iP.txt", StringRule::kDecimal, false);
  Kind(StringKind::kManufacturer, "unused.txt", StringRule::kShopFloor, true);
  ASSERT_EQ(Burn(), 0) << log_.Pane();
  // The order is fixed whatever order Kind was called in: manufacturer, serial descriptor,
  // product, module serial.
  EXPECT_EQ(order_, (std::vector<StringKind>{StringKind::kManufacturer, StringKind::kSerialDescriptor,
                                             StringKind::kProduct, StringKind::kModuleSerial}));
  EXPECT_EQ(written_[StringKind::kManufacturer], "LINE42");
  EXPECT_EQ(written_[StringKind::kSerialDescriptor], "ab0fe");
  EXPECT_EQ(written_[StringKind::kProduct], "P07");
  EXPECT_EQ(written_[StringKind::kModuleSerial], "MyStr01099");
  // After a write the autoPlus counters move on, decimal 01099 to 01100 and hex 0fe to 0ff, and
  // the files are rewritten with \r\n ends.
  EXPECT_EQ(dir_.Read("SN.txt"), "MyStr*****\r\nMyStr01100\r\n");
  EXPECT_EQ(dir_.Read("iS.txt"), "ab***\r\nab0ff\r\n");
  EXPECT_EQ(dir_.Read("iP.txt"), "P**\r\nP07\r\n") << "no advance flag";

  written_.clear();
  ASSERT_EQ(Burn(), 0);
  EXPECT_EQ(written_[StringKind::kModuleSerial], "MyStr01100") << "the next camera gets the next number";
  EXPECT_EQ(written_[StringKind::kSerialDescriptor], "ab0ff");
  // Hex 0ff carries to 100 within the three starred digits.
  EXPECT_EQ(dir_.Read("iS.txt"), "ab***\r\nab100\r\n");
}

TEST_F(StringBurnTest, AFailedWriteStopsAndLeavesThatValueUnused) {
  dir_.Write("iS.txt", "S**\nS01\n");
  dir_.Write("SN.txt", "N**\nN01\n");
  Kind(StringKind::kSerialDescriptor, "iS.txt", StringRule::kDecimal, true);
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kDecimal, true);
  failOn_ = StringKind::kModuleSerial;
  EXPECT_EQ(Burn(), 11);
  // The serial descriptor was written before the failing module serial, so its counter moved on
  // and its file took \r\n ends; SN.txt keeps its bytes.
  EXPECT_EQ(dir_.Read("iS.txt"), "S**\r\nS02\r\n") << "written into the image: used up";
  EXPECT_EQ(dir_.Read("SN.txt"), "N**\nN01\n") << "never written: still free";
}

TEST_F(StringBurnTest, ARuleErrorIsLoggedAndEndsTheBurning) {
  dir_.Write("SN.txt", "CKF3A****-AF\nCKF3A9999-AF\n");
  Kind(StringKind::kManufacturer, "missing.txt", StringRule::kRandom, false);
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kDecimal, true);
  EXPECT_EQ(Burn(), 11);
  // A missing counter file is logged as an open failure and stops the burn before any write.
  EXPECT_EQ(log_.Pane(), "\r\nopen missing.txt fail\r\n");
  EXPECT_TRUE(written_.empty());

  settings_.String(StringKind::kManufacturer).burn = 0;
  EXPECT_EQ(Burn(), 11);
  // 9999 fills every starred digit, so the burn stops with an error instead of wrapping.
  EXPECT_NE(log_.Pane().find("Reach max number (9999...) in SN.txt, stop burning!"), std::string::npos);
  EXPECT_EQ(dir_.Read("SN.txt"), "CKF3A****-AF\nCKF3A9999-AF\n") << "a full counter never wraps";
}

TEST_F(StringBurnTest, ShopFloorRuleWithoutAnInputFails) {
  Kind(StringKind::kSerialDescriptor, "x.txt", StringRule::kShopFloor, false);
  EXPECT_EQ(Burn(), 11);
  // Without an input file in SF_IN the 101 text is logged and the burn gives 11; with the exchange
  // disabled it gives 11 as well.
  EXPECT_EQ(log_.Pane(), "Cannot find Manufacturer in EMES folder\r\n");
  settings_.shopFloorEnable = 0;  // no exchange: no name to burn either
  EXPECT_EQ(Burn(), 11);
  EXPECT_TRUE(written_.empty());
}

TEST_F(StringBurnTest, SerialArgumentReplacesEveryRuleButTheProductAndAdvancesNothing) {
  dir_.Write("SN.txt", "N**\nN01\n");
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kDecimal, true);
  Kind(StringKind::kProduct, "iP.txt", StringRule::kDecimal, true);
  Kind(StringKind::kManufacturer, "missing.txt", StringRule::kHex, true);
  ASSERT_EQ(Burn(std::string("SN-FROM-LINE")), 0);
  // With a serial passed in, the product is skipped, the module serial takes the argument, and the
  // manufacturer's missing file raises no error.
  EXPECT_EQ(order_, (std::vector<StringKind>{StringKind::kManufacturer, StringKind::kModuleSerial}));
  EXPECT_EQ(written_[StringKind::kModuleSerial], "SN-FROM-LINE");
  EXPECT_EQ(dir_.Read("SN.txt"), "N**\nN01\n");
}

TEST_F(StringBurnTest, RandomRuleNeverAdvancesTheFile) {
  dir_.Write("SN.txt", "R***\nR000\n");
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kRandom, true);
  ASSERT_EQ(Burn(), 0);
  // R000 is written and the file keeps its bytes, although autoPlus is set.
  EXPECT_EQ(written_[StringKind::kModuleSerial], "R000");
  EXPECT_EQ(dir_.Read("SN.txt"), "R***\nR000\n");
}

TEST_F(StringBurnTest, NewColumnShowsTheValueToBurnWithoutUsingItUp) {
  dir_.Write("SN.txt", "N**\nN41\n");
  dir_.Write("in/LINE7.txt", "");
  Kind(StringKind::kModuleSerial, "SN.txt", StringRule::kDecimal, true);
  Kind(StringKind::kManufacturer, "x.txt", StringRule::kShopFloor, false);
  Kind(StringKind::kSerialDescriptor, "missing.txt", StringRule::kHex, false);
  ShopFloor shopFloor(settings_);
  auto shown = [&](StringKind kind, std::optional<std::string> serial) {
    StringBurn burn{settings_, shopFloor, log_, [] { return 0u; }, std::move(serial)};
    // Each value is what a burn would write: the counter's next value, the input name, empty for
    // an unreadable file, or the image value for a kind not burned.
    return ShownStringValue(burn, kind, "from image");
  };
  struct Case {
    StringKind kind;
    std::optional<std::string> serial;
    const char* expected;
  } cases[] = {
      {StringKind::kModuleSerial, std::nullopt, "N41"},
      {StringKind::kManufacturer, std::nullopt, "LINE7"},
      {StringKind::kSerialDescriptor, std::nullopt, ""},  // unreadable: nothing to show
      {StringKind::kProduct, std::nullopt, "from image"},  // not burned
      {StringKind::kProduct, "ARG", "from image"},
      {StringKind::kModuleSerial, "ARG", "ARG"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.kind, c.serial), c.expected) << static_cast<int>(c.kind);
  settings_.String(StringKind::kModuleSerial).burn = 0;
  // With the module serial's burn flag off, the shown value is *No update* rather than the image
  // value.
  EXPECT_EQ(shown(StringKind::kModuleSerial, std::nullopt), "*No update*");
  EXPECT_EQ(dir_.Read("SN.txt"), "N**\nN41\n");
}

}  // namespace
}  // namespace zarvex::app
