/*
 * Tests ShopFloor, which picks an input file from SF_IN, takes its base name and extension, writes
 * a PASS or NG result of that name into SF_OUT and deletes the input. The choice is tested through
 * an injected folder lister returning made-up entries; the file tests use real in and out folders
 * in the scratch directory with last-write times set by utimensat.
 */
#include "app/reporting/shop_floor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "station_fixture.h"

namespace zarvex::app {
namespace {

using platform::FolderEntry;

// The three times are last write, creation and last access, in that order.
FolderEntry File(const char* name, int64_t write, int64_t creation, int64_t access) {
  return FolderEntry{name, false, write, creation, access};
}

struct ChoiceCase {
  const char* name;
  int rule;
  std::vector<FolderEntry> listing;
  int result;
  const char* chosenName;
  const char* chosenExtension;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class ShopFloorChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ShopFloorChoiceTest, TakesTheNewestInputByTheChosenTime) {
  const auto& c = GetParam();
  ToolSettings settings;
  settings.shopFloorEnable = 1;
  settings.readTxtNameRule = c.rule;
  // The lister takes the place of reading the folder and checks that ReadName lists settings.sfIn.
  ShopFloor shopFloor(settings, [&](const std::string& folder) {
    EXPECT_EQ(folder, settings.sfIn);
    return c.listing;
  });
  // ReadTxtNameRule 1, 2 and 3 compare last write, creation and last access; rules 0 and 4 choose
  // nothing; ties go to the first listed; folders, non-.txt files and a file named txt are passed
  // over; no choice gives 101 and empty names. The extension starts at the last dot, in any case.
  EXPECT_EQ(shopFloor.ReadName(), c.result);
  EXPECT_EQ(shopFloor.Name(), c.chosenName);
  EXPECT_EQ(shopFloor.Extension(), c.chosenExtension);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ShopFloorChoiceTest,
    ::testing::Values(
        ChoiceCase{"empty folder", 2, {}, 101, "", ""},
        ChoiceCase{"only other files and folders", 2,
                   {File("a.bin", 9, 9, 9), FolderEntry{"dir.txt", true, 9, 9, 9}, File("txt", 9, 9, 9)}, 101, "", ""},
        ChoiceCase{"newest by last write", 1, {File("A1.txt", 5, 9, 1), File("A2.txt", 7, 1, 9)}, 0, "A2", ".txt"},
        ChoiceCase{"newest by creation", 2, {File("A1.txt", 5, 9, 1), File("A2.txt", 7, 1, 9)}, 0, "A1", ".txt"},
        ChoiceCase{"newest by last access", 3, {File("A1.txt", 9, 9, 1), File("A2.txt", 1, 1, 3)}, 0, "A2", ".txt"},
        ChoiceCase{"equal times keep the first listed", 2, {File("B.txt", 0, 4, 0), File("A.txt", 0, 4, 0)}, 0, "B",
                   ".txt"},
        ChoiceCase{"rule 4 selects nothing", 4, {File("A.txt", 1, 1, 1)}, 101, "", ""},
        ChoiceCase{"rule 0 selects nothing", 0, {File("A.txt", 1, 1, 1)}, 101, "", ""},
        ChoiceCase{"extension from the last dot, any case", 2, {File("SN.2026.TXT", 1, 1, 1)}, 0, "SN.2026", ".TXT"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

class ShopFloorFilesTest : public StationDirTest {
 protected:
  void SetUp() override {
    StationDirTest::SetUp();
    std::filesystem::create_directories(dir_.path() / "in");
    std::filesystem::create_directories(dir_.path() / "out");
    settings_ = LoadToolSettings(Settings("[ShopFloor]\nEnable=1\nReadTxtNameRule=1\nSF_IN=" + dir_.File("in") +
                                          "\nSF_OUT=" + dir_.File("out") + "\n"));
  }
  // A shop-floor input file with the given last-write time.
  void Input(const std::string& name, time_t written) {
    dir_.Write("in/" + name, "");
    // utimensat takes the access time then the modification time; both get `written`, so rule 1
    // sees it as the last write.
    timespec times[2] = {{written, 0}, {written, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.File("in/" + name).c_str(), times, 0), 0);
  }
  ToolSettings settings_;
};

TEST_F(ShopFloorFilesTest, PassFileIsNamedAfterTheInputWhichIsThenDeleted) {
  Input("A123.txt", 1'700'000'100);
  Input("A122.txt", 1'700'000'000);
  ShopFloor shopFloor(settings_);
  // A123 wins under rule 1, its last write being 100 seconds newer than A122's.
  ASSERT_EQ(shopFloor.ReadName(), 0);
  EXPECT_EQ(shopFloor.Name(), "A123");
  shopFloor.WriteResult(0);
  shopFloor.DeleteInput();
  // The result takes the input's full file name, and text mode turns each \r\n of its two lines
  // into \r\r\n.
  EXPECT_EQ(dir_.Read("out/A123.txt"), "PASS,\r\r\n0,Success\r\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("in/A123.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("in/A122.txt")));
  shopFloor.DeleteInput();  // already gone: nothing happens
}

TEST_F(ShopFloorFilesTest, ResultFileBytes) {
  struct Case {
    int code;
    const char* bytes;
  } cases[] = {
      {0, "PASS,\r\r\n0,Success\r\r\n"},
      {9, "NG,E0010,\r\r\n9,FW load fail\r\r\n"},
      {10, "NG,E0010,\r\r\n10,Device has been protected\r\r\n"},
      {30, "NG,E0010,\r\r\n30,\r\r\n"},
      {21862, "NG,E0010,\r\r\n21862,Unknown error\r\r\n"},
  };
  Input("CAM7.txt", 1'700'000'000);
  ShopFloor shopFloor(settings_);
  ASSERT_EQ(shopFloor.ReadName(), 0);
  for (const auto& c : cases) {
    // Each write replaces the last result; each NG row carries E0010, then the code and its text,
    // which is empty for 30.
    shopFloor.WriteResult(c.code);
    EXPECT_EQ(dir_.Read("out/CAM7.txt"), c.bytes) << c.code;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path() / "out"), {}), 1)
      << "the result is replaced whole, no temporary file stays";
}

TEST_F(ShopFloorFilesTest, ReworkAndADisabledExchangeLeaveBothFoldersAlone) {
  Input("A123.txt", 1'700'000'000);
  // Under rework ReadName still finds the name, yet no result is written and the input stays.
  settings_.rework = 1;
  ShopFloor rework(settings_);
  ASSERT_EQ(rework.ReadName(), 0);
  rework.WriteResult(0);
  rework.DeleteInput();
  EXPECT_TRUE(std::filesystem::exists(dir_.File("in/A123.txt")));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "out"));

  settings_.rework = 0;
  settings_.shopFloorEnable = 0;
  ShopFloor disabled(settings_);
  // With the exchange disabled ReadName returns 0 with no name, and writing and deleting do
  // nothing.
  EXPECT_EQ(disabled.ReadName(), 0);
  EXPECT_EQ(disabled.Name(), "");
  disabled.WriteResult(0);
  disabled.DeleteInput();
  EXPECT_TRUE(std::filesystem::exists(dir_.File("in/A123.txt")));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "out"));
}

TEST_F(ShopFloorFilesTest, NoInputMeans101AndNoNamelessResultFile) {
  // A missing input folder finds nothing, so ReadName gives 101 and WriteResult, with no name,
  // creates no file.
  settings_.sfIn = dir_.File("missing") + "/";
  ShopFloor shopFloor(settings_);
  EXPECT_EQ(shopFloor.ReadName(), 101);
  shopFloor.WriteResult(9);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "out"));
}

}  // namespace
}  // namespace zarvex::app
