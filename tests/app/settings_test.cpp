/*
 * Tests LoadToolSettings and its helpers against setting.ini text written into the scratch program
 * directory: defaults, clamped and odd values, shop-floor folder forms, program-relative paths,
 * the hex reader with # wildcards, device-set lookup, and writing one flag or the string rules
 * back. Single integer checks are rows of a parameterized suite, each IntCase carrying the file
 * text and a getter that pulls its value from the loaded settings.
 */
#include <gtest/gtest.h>

#include "app/settings/hex_text.h"
#include "app/settings/tool_settings.h"
#include "station_fixture.h"

namespace zarvex::app {
namespace {

struct IntCase {
  const char* name;
  const char* file;
  int (*get)(const ToolSettings&);
  int expected;
  // Makes gtest print a failing case by its name rather than by its bytes.
  friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsValueTest : public StationDirTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(SettingsValueTest, ReadsDefaultsClampsAndOddValues) {
  const auto& c = GetParam();
  // Settings writes the text as setting.ini and returns its path; an empty text leaves each key at
  // its default.
  EXPECT_EQ(c.get(LoadToolSettings(Settings(c.file))), c.expected) << c.name;
}

// A captureless lambda converts to the function pointer IntCase::get expects; the cast lets size_t
// and enum results compare with an int.
#define FIELD(expr) [](const ToolSettings& s) { return static_cast<int>(expr); }

// Rows worth tracing: EnumDelay of 50 or -300 is raised to 100, and 150ms reads as 150 with
// section and key in any case; rework and DownloadSNOnly set together both read as 0; rule type 3
// is kept but 4 and -1 read as 0; SFType is hex and keeps four characters, so 12345 gives 0x1234;
// the device set is read only with FindDeviceInSet, counts from DEVICE unless that is 0, and holds
// at most 200.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsValueTest,
    ::testing::Values(
        IntCase{"EraseSize default selects the image size", "", FIELD(s.EraseImageSizeOnly()), 1},
        IntCase{"EraseSize 0 selects the whole flash", "[SETTING]\nEraseSize=0\n", FIELD(s.EraseImageSizeOnly()), 0},
        IntCase{"EraseSize 2 selects the whole flash", "[SETTING]\nEraseSize=2\n", FIELD(s.EraseImageSizeOnly()), 0},
        IntCase{"EnumDelay default", "", FIELD(s.enumDelay), 200},
        IntCase{"EnumDelay below the minimum", "[SETTING]\nEnumDelay=50\n", FIELD(s.enumDelay), 100},
        IntCase{"EnumDelay negative", "[SETTING]\nEnumDelay=-300\n", FIELD(s.enumDelay), 100},
        IntCase{"EnumDelay above the minimum", "[setting]\nenumdelay=150ms\n", FIELD(s.enumDelay), 150},
        IntCase{"rework alone", "[SETTING]\nrework=1\n", FIELD(s.rework), 1},
        IntCase{"rework with DownloadSNOnly", "[SETTING]\nrework=1\nDownloadSNOnly=1\n", FIELD(s.rework), 0},
        IntCase{"DownloadSNOnly with rework", "[SETTING]\nrework=2\nDownloadSNOnly=1\n", FIELD(s.downloadSnOnly), 0},
        IntCase{"LogLevel default", "", FIELD(s.logLevel), 12},
        IntCase{"Dbg_Print_d default", "", FIELD(s.dbgPrintD), 12},
        IntCase{"stress Delay default", "", FIELD(s.stressDelay), 2000},
        IntCase{"ReadTxtNameRule default", "", FIELD(s.readTxtNameRule), 2},
        IntCase{"rule type 3 kept", "[STRING]\nSNBurnRuleType=3\n", FIELD(s.String(StringKind::kModuleSerial).rule), 3},
        IntCase{"rule type 4 read as 0", "[STRING]\niMBurnRuleType=4\n", FIELD(s.String(StringKind::kManufacturer).rule), 0},
        IntCase{"rule type -1 read as 0", "[STRING]\niSBurnRuleType=-1\n",
                FIELD(s.String(StringKind::kSerialDescriptor).rule), 0},
        IntCase{"burn flag of the product", "[STRING]\niPBurn=1\n", FIELD(s.String(StringKind::kProduct).burn), 1},
        IntCase{"SFType default asks the camera", "", FIELD(s.sfType), 0},
        IntCase{"SFType hex with prefix", "[SETTING]\nSFType=0x12\n", FIELD(s.sfType), 0x12},
        IntCase{"SFType lower case", "[SETTING]\nSFType=1a\n", FIELD(s.sfType), 0x1A},
        IntCase{"SFType keeps four characters", "[SETTING]\nSFType=12345\n", FIELD(s.sfType), 0x1234},
        IntCase{"SFType not hex", "[SETTING]\nSFType=zz\n", FIELD(s.sfType), 0},
        IntCase{"LOG mask of every key", "[LOG]\nError=1\nDebug=1\nInfo=1\nHeader=1\n", FIELD(s.TraceLogMask()), 29},
        IntCase{"LOG mask takes 1 only", "[LOG]\nError=2\nDebug=1\n", FIELD(s.TraceLogMask()), 4},
        IntCase{"device set unread while FindDeviceInSet is 0", "[DEVICE]\nDeviceSetCount=2\n",
                FIELD(s.deviceSet.size()), 0},
        IntCase{"device set count from DEVICE", "[SETTING]\nFindDeviceInSet=1\nDeviceSetCount=5\n[DEVICE]\nDeviceSetCount=2\n",
                FIELD(s.deviceSet.size()), 2},
        IntCase{"device set count from SETTING when DEVICE has 0",
                "[SETTING]\nFindDeviceInSet=1\nDeviceSetCount=3\n[DEVICE]\nDeviceSetCount=0\n", FIELD(s.deviceSet.size()), 3},
        IntCase{"device set holds 200 at most", "[SETTING]\nFindDeviceInSet=1\n[DEVICE]\nDeviceSetCount=250\n",
                FIELD(s.deviceSet.size()), 200},
        IntCase{"device set negative count", "[SETTING]\nFindDeviceInSet=1\n[DEVICE]\nDeviceSetCount=-4\n",
                FIELD(s.deviceSet.size()), 0}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // case name becomes an underscore.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

#undef FIELD

using SettingsTest = StationDirTest;

TEST_F(SettingsTest, TextKeysDefaultToTheirFilesAndTheNativeShopFloorFolders) {
  // A missing file yields every default: each text key names its own file, and the shop-floor
  // folders are native absolute folders.
  ToolSettings s = LoadToolSettings(dir_.File("missing.ini"));
  EXPECT_EQ(s.bin, "sf.bin");
  EXPECT_EQ(s.String(StringKind::kManufacturer).file, "iManufacturer.txt");
  EXPECT_EQ(s.String(StringKind::kProduct).file, "iProduct.txt");
  EXPECT_EQ(s.String(StringKind::kSerialDescriptor).file, "iSerialNumber.txt");
  EXPECT_EQ(s.String(StringKind::kModuleSerial).file, "SerialNumber.txt");
  EXPECT_EQ(s.sfIn, "/var/lib/zarvex/EMES/");
  EXPECT_EQ(s.sfOut, "/var/lib/zarvex/EMES_Return/");
}

TEST_F(SettingsTest, ShopFloorFoldersAlwaysEndWithOneSeparator) {
  struct Case {
    const char* value;
    const char* folder;
  } cases[] = {
      {"D:\\in", "/var/lib/zarvex/in/"},
      {"D:\\in\\", "/var/lib/zarvex/in/"},
      {"/home/line/in", "/home/line/in/"},
      {"/home/line/in/", "/home/line/in/"},
  };
  // A drive-letter value keeps the part after the drive, placed under /var/lib/zarvex/; a POSIX
  // path is kept; each result ends in exactly one separator.
  for (const auto& c : cases) {
    ToolSettings s = LoadToolSettings(Settings(std::string("[ShopFloor]\nSF_IN=") + c.value + "\nSF_OUT=" + c.value + "\n"));
    EXPECT_EQ(s.sfIn, c.folder) << c.value;
    EXPECT_EQ(s.sfOut, c.folder) << c.value;
  }
}

TEST_F(SettingsTest, FilesNamedBySettingsAreTakenInTheProgramDirectoryUnlessAbsolute) {
  EXPECT_EQ(ProgramRelativePath("sf.bin"), dir_.File("sf.bin"));
  // Backslashes count as separators, so fw\cam.bin lands in the fw folder of the program
  // directory.
  EXPECT_EQ(ProgramRelativePath("fw\\cam.bin"), dir_.File("fw/cam.bin"));
  EXPECT_EQ(ProgramRelativePath("/srv/fw/cam.bin"), "/srv/fw/cam.bin");
  // A drive-letter path is absolute and is mapped under /var/lib/zarvex, as the shop-floor folders
  // are.
  EXPECT_EQ(ProgramRelativePath("C:\\fw\\cam.bin"), "/var/lib/zarvex/fw/cam.bin");
}

TEST(HexText, ReadsLikeTheStationsHexReader) {
  struct Case {
    const char* text;
    bool wildcards;
    uint32_t value;
    uint16_t mask;
  } cases[] = {
      {"", false, 0, 0},          {"xyz", false, 0, 0},         {"0x1A2b", false, 0x1A2B, 0},
      {"0X", false, 0, 0},        {"12g4", false, 0x12, 0},     {"01##", false, 0x01, 0},
      {"01##", true, 0x01FF, 0x0011}, {"#1#2", true, 0xF1F2, 0x1010}, {"0x##", true, 0xFF, 0x0011},
      {"123456789", false, 0x23456789, 0},
  };
  // Reading stops at the first non-hex character (12g4 gives 0x12), a prefix alone reads as 0, and
  // a ninth digit pushes the first out of the 32-bit value. With wildcards on, # reads as F and a
  // # in nibble n sets bit 4n of the mask: #1#2 gives 0xF1F2 and mask 0x1010.
  for (const auto& c : cases) {
    HexText h = ReadHexText(c.text, c.wildcards);
    EXPECT_EQ(h.value, c.value) << c.text;
    EXPECT_EQ(h.wildcards, c.mask) << c.text;
  }
}

TEST_F(SettingsTest, DeviceSetEntriesMatchWithWildcardsAndTheAnyValue) {
  ToolSettings s = LoadToolSettings(Settings(
      "[SETTING]\nFindDeviceInSet=1\n[DEVICE]\nDeviceSetCount=4\n"
      "VID_1=0C45\nPID_1=6366\nBCD_1=01##\nBIN_1=a.bin\n"
      "VID_2=0c45\nPID_2=6366\nBCD_2=0000\nBIN_2=b.bin\n"
      "VID_3=1BCF\nPID_3=2C99\nBCD_3=0102\nBIN_3=c.bin\n"
      "VID_4=1BCF\nPID_4=2C99\nBCD_4=#2#4\nBIN_4=/srv/d.bin\n"));
  ASSERT_EQ(s.deviceSet.size(), 4u);
  struct Case {
    uint16_t vid, pid, bcd;
    const char* image;  // nullptr: no entry
  } cases[] = {
      {0x0C45, 0x6366, 0x0100, "a.bin"}, {0x0C45, 0x6366, 0x01FF, "a.bin"}, {0x0C45, 0x6366, 0x0134, "a.bin"},
      {0x0C45, 0x6366, 0x0200, "b.bin"},  // any bcdDevice
      {0x1BCF, 0x2C99, 0x0102, "c.bin"},  {0x1BCF, 0x2C99, 0x0103, nullptr},
      {0x1BCF, 0x2C99, 0x3254, "/srv/d.bin"}, {0x1BCF, 0x2C99, 0x3354, nullptr},
      {0x0C45, 0x6367, 0x0100, nullptr},  // product differs
  };
  for (const auto& c : cases) {
    // Hex digits match in any case (0c45), a # nibble matches any digit (01## takes 0x0134), BCD
    // 0000 matches any bcdDevice, and where entries 1 and 2 both match, the earlier one is
    // returned. Images come back as written, absolute or not.
    const DeviceSetEntry* e = FindInDeviceSet(s.deviceSet, c.vid, c.pid, c.bcd);
    if (!c.image) {
      EXPECT_EQ(e, nullptr) << std::hex << c.bcd;
    } else {
      ASSERT_NE(e, nullptr) << std::hex << c.bcd;
      EXPECT_EQ(e->image, c.image);
    }
  }
}

TEST_F(SettingsTest, WriteBackChangesOneKeyInPlaceAndInMemory) {
  const std::string before =
      "; line station 4\r\n[SETTING]\r\nbin=cam.bin\r\nDump=0\r\nEraseSize=1\r\n\r\n[LOG]\r\nError=0\r\n[Extra]\r\nx=y\r\n";
  const std::string path = Settings(before);
  ToolSettings s = LoadToolSettings(path);
  // Each write changes its key's line in place, keeping the comment, blank line, other sections
  // and CR LF ends; FreeSF, whose section is absent, goes into a new [DEBUG] section at the end.
  ASSERT_TRUE(WriteSettingFlag(s, SettingFlag::kDump, true, path));
  ASSERT_TRUE(WriteSettingFlag(s, SettingFlag::kEraseSize, false, path));
  ASSERT_TRUE(WriteSettingFlag(s, SettingFlag::kLogError, true, path));
  ASSERT_TRUE(WriteSettingFlag(s, SettingFlag::kFreeSf, true, path));
  EXPECT_EQ(dir_.Read("setting.ini"),
            "; line station 4\r\n[SETTING]\r\nbin=cam.bin\r\nDump=1\r\nEraseSize=0\r\n\r\n[LOG]\r\nError=1\r\n[Extra]\r\n"
            "x=y\r\n[DEBUG]\r\nFreeSF=1\r\n");
  EXPECT_EQ(s.dump, 1);
  EXPECT_FALSE(s.EraseImageSizeOnly());
  // Error alone gives 8, consistent with 29 for all four LOG keys: 8 for Error, 4 for Debug and 17
  // for Info and Header together.
  EXPECT_EQ(s.TraceLogMask(), 8);
  EXPECT_EQ(s.freeSf, 1);
  ToolSettings reread = LoadToolSettings(path);
  EXPECT_EQ(reread.dump, 1);
  EXPECT_EQ(reread.freeSf, 1);
}

TEST_F(SettingsTest, StringRuleSaveWritesEveryKindsRuleAndFlags) {
  const std::string path = Settings("[STRING]\nSNFile=Serial.txt\nSwapIMIS=1\n");
  ToolSettings s = LoadToolSettings(path);
  s.String(StringKind::kManufacturer).rule = StringRule::kShopFloor;
  s.String(StringKind::kManufacturer).burn = 1;
  s.String(StringKind::kModuleSerial).rule = StringRule::kDecimal;
  s.String(StringKind::kModuleSerial).autoPlus = 1;
  // Rule, burn and autoPlus are written for each kind; SNFile and SwapIMIS, which are not, keep
  // their values in the file.
  ASSERT_TRUE(WriteStringRuleSettings(s, path));
  ToolSettings reread = LoadToolSettings(path);
  for (StringKind kind : kStringKinds) {
    EXPECT_EQ(reread.String(kind).rule, s.String(kind).rule);
    EXPECT_EQ(reread.String(kind).burn, s.String(kind).burn);
    EXPECT_EQ(reread.String(kind).autoPlus, s.String(kind).autoPlus);
  }
  EXPECT_EQ(reread.String(StringKind::kModuleSerial).file, "Serial.txt");
  EXPECT_EQ(reread.swapImIs, 1);
}

}  // namespace
}  // namespace zarvex::app
