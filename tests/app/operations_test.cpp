// The station's flash operations on benches: each operation's checks in their order, the dump
// into Dump.bin, the erase and its failed sectors, the write protection, the download's steps
// around the library's download, and the stress test.
#include "app/operations/operations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/operations/flash_prefix.h"
#include "app/operations/stress_test.h"
#include "app/reporting/result_codes.h"
#include "platform/os/clock.h"
#include "station_fixture.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"

namespace zarvex::app {
namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  // The i >> 12 term shifts each 4 KB block, so blocks do not repeat. For example, byte 4096 is
  // (28672 + 1) mod 256 = 1, where byte 0 is 0.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
  return bytes;
}

// Joins the program-directory fixture to a bench rig so operations run against simulated cameras,
// with files landing in the fixture's directory.
class OperationsTest : public StationDirTest, public test::BenchRig {
 protected:
  // One camera of that chip with a 2 MB flash; `extra` adds camera members.
  void Attach(const std::string& chip, const std::string& extra = "", const std::string& flash = R"({"part": "GD25Q16C")") {
    // The default flash JSON is left open and closed here with "}", so a caller can append members
    // to it, as the write-protect test does.
    OpenBench(test::OneCameraBench(test::CameraJson(chip, flash + "}", extra)));
  }
  // The image in the path box; the cameras are listed (and the first selected) at once.
  void List(const std::vector<uint8_t>& image = {}) {
    // The image file is written and its path set before Enumerate, so the listing sees the image.
    if (!image.empty()) cameras_.SetImagePath(dir_.Write("fw.bin", std::string(image.begin(), image.end())));
    cameras_.Enumerate();
  }
  std::string Log() const { return surface_.log; }
  std::vector<std::string> ProgramDirectoryFiles() const {
    std::vector<std::string> names;
    // Names are sorted so the comparison does not depend on the order the directory is read in.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Each later member is built from earlier ones, and members are constructed in declaration
  // order, so these lines cannot be reordered.
  ToolSettings settings_;
  RecordingSurface surface_;
  StationLog log_{&surface_};
  CameraList cameras_{settings_, log_};
  ShopFloor shopFloor_{settings_};
  Operations operations_{settings_, cameras_, log_, shopFloor_, surface_};
};

// Every sector erase fails: a download cannot succeed.
const std::string kEraseRefused =
    R"(, "faults": [{"selector": "XU_SF_SECTOR_ERASE", "direction": "set", "times": 100000, "status": "fail"}])";

// An image the 5302 takes: the header form of the fixed 0x6781 layout.
std::vector<uint8_t> Image5302(uint16_t vid = 0x1D6B) { return test::Plain6781Image(test::SampleIdentity(vid), true).Build(); }

TEST_F(OperationsTest, DumpWritesTheWholeFlashIntoDumpBin) {
  Attach("5302");
  const std::vector<uint8_t> flash = Pattern(2048 * 1024);
  // 2048 KB of the pattern fills the whole flash, so the dump must match it byte for byte.
  SetFlash(0, flash);
  List();
  dir_.Write("Dump.bin", "an earlier dump");

  EXPECT_EQ(operations_.Dump(), result::kSuccess) << Log();
  EXPECT_TRUE(InOrder(Log(), {"Start Dump Flash\r\n", "FW Uploading...(2048.0 KB) \r\n", "Save to Dump.bin ok\r\n"}));
  const std::string dump = dir_.Read("Dump.bin");
  EXPECT_TRUE(dump == std::string(flash.begin(), flash.end())) << dump.size();
  // Written through a scratch file that is gone afterwards.
  EXPECT_EQ(ProgramDirectoryFiles(), (std::vector<std::string>{"Dump.bin"}));
  // One status per operation; 0 marks success.
  EXPECT_EQ(surface_.statuses, (std::vector<uint32_t>{0}));
}

TEST_F(OperationsTest, AFlashThatCannotBeIdentifiedDumps256KB) {
  Attach("5302", "", R"({"part": "custom")");
  List();
  EXPECT_EQ(operations_.Dump(), result::kSuccess) << Log();
  EXPECT_EQ(operations_.WorkerText(), "Unknown flash type! \r\n");
  // A part the station cannot identify falls back to a 256 KB dump and warns before the upload
  // line.
  EXPECT_NE(Log().find("[WARNING] Unknown flash type! \r\nFW Uploading...(256.0 KB) \r\n"), std::string::npos) << Log();
  EXPECT_EQ(dir_.Read("Dump.bin").size(), 256u * 1024);
}

// With rework set, a download that burns the SN with auto-increment leaves the counter at SN01099,
// keeps the shop-floor input file and writes nothing to the output folder.
TEST_F(OperationsTest, ReworkKeepsTheStringsAndTheShopFloorInput) {
  std::filesystem::create_directories(dir_.path() / "in");
  std::filesystem::create_directories(dir_.path() / "out");
  dir_.Write("in/A123.txt", "");
  dir_.Write("SerialNumber.txt", "SN*****\r\nSN01099\r\n");
  settings_.shopFloorEnable = 1;
  settings_.sfIn = dir_.File("in") + "/";
  settings_.sfOut = dir_.File("out") + "/";
  settings_.String(StringKind::kModuleSerial) = {.file = "SerialNumber.txt", .burn = 1, .autoPlus = 1};
  settings_.rework = 1;
  Attach("5302", "", R"({"part": 17)");
  List(Image5302());
  EXPECT_EQ(operations_.Download(), result::kSuccess) << Log();
  EXPECT_EQ(dir_.Read("SerialNumber.txt"), "SN*****\r\nSN01099\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "in/A123.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "out"));
}

TEST_F(OperationsTest, AFailedDumpKeepsTheEarlierDumpWhole) {
  // Data reads fail from the 40th on, so the upload breaks part-way.
  Attach("5302", R"(, "faults": [{"selector": "XU_SF_DATA", "direction": "get", "nth": 40, "times": 1000, "status": "fail"}])");
  List();
  dir_.Write("Dump.bin", "an earlier dump");
  EXPECT_EQ(operations_.Dump(), result::kDumpFail);
  EXPECT_EQ(operations_.WorkerText(), "upload FW fail.\r\n");
  // The earlier Dump.bin is left as it was, since a failed dump never replaces it.
  EXPECT_EQ(dir_.Read("Dump.bin"), "an earlier dump");
  ASSERT_EQ(surface_.statuses.size(), 1u);
  EXPECT_NE(surface_.statuses[0], 0u);
}

TEST_F(OperationsTest, EraseBlanksEverySectorAndCountsItsProgress) {
  Attach("5308");
  SetFlash(0, Pattern(2048 * 1024));
  List();
  EXPECT_EQ(operations_.Erase(), result::kSuccess) << Log();
  const std::vector<uint8_t> flash = Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  // A dot per sector, the sector number at every hundredth after the first.
  const std::string dots100 = std::string(100, '.');
  // 512 dots in all: 101 before "100", then 100 before each later hundred up to "500", and the
  // last 11 on a line of their own.
  EXPECT_TRUE(InOrder(Log(), {"Start Erase Flash\r\n", "Erase 512\r\n", "." + dots100 + "100\r\n",
                              dots100 + "500\r\n" + std::string(11, '.') + "\r\n", "Flash erase finished!\r\n"}));
}

TEST_F(OperationsTest, SectorsThatFailToEraseFailTheEraseWith3) {
  // The third erase request fails; the 5302 takes erase requests while its firmware runs and
  // keeps its data (the library does not switch its flash access on for an erase).
  Attach("5308", R"(, "faults": [{"selector": "XU_SF_SECTOR_ERASE", "direction": "set", "nth": 3, "status": "fail"}])");
  SetFlash(0, Pattern(64 * 1024));
  List();
  // The single injected failure is counted as 1 of 512 sectors and maps to the "Erase fail" result
  // text.
  EXPECT_EQ(operations_.Erase(), result::kEraseFail) << Log();
  EXPECT_EQ(operations_.WorkerText(), "1 of 512 sectors failed to erase.\r\nFlash erase finished!\r\n");
  EXPECT_STREQ(ResultText(operations_.ResultCode()), "Erase fail");

  Attach("5302");
  SetFlash(0x10000, Pattern(8192));
  List();
  EXPECT_EQ(operations_.Erase(), result::kEraseFail) << Log();
  EXPECT_EQ(operations_.WorkerText(), "2 of 512 sectors failed to erase.\r\nFlash erase finished!\r\n");
}

TEST_F(OperationsTest, WriteProtectionIsReportedAndLiftedWhenAsked) {
  struct Case {
    const char* pin;
    int unlockSf;
    int result;
    std::vector<std::string> lines;
  };
  // An unlocked low pin is only reported and the erase goes on. With unlocking asked for, a low
  // pin is lifted, but a strapped-low pin cannot be, so the erase ends with kDeviceProtected.
  for (const Case& c : {Case{"low", 0, result::kSuccess, {"\r\n *** This device is protected *** \r\n", "Erase 512"}},
                        Case{"low", 1, result::kSuccess, {"protected", "Try unlock for you OK\r\n", "Erase 512"}},
                        Case{"strapped-low", 1, result::kDeviceProtected, {"protected", "Try unlock for you FAIL\r\n"}}}) {
    SCOPED_TRACE(std::string(c.pin) + " " + std::to_string(c.unlockSf));
    settings_.unlockSf = c.unlockSf;
    Attach("5308", R"(, "firmwareTags": ["FWPO"])", std::string(R"({"part": "GD25Q16C", "writeProtect": ")") + c.pin + "\"");
    SetFlash(0, Pattern(4096));
    // The log is cleared before listing so InOrder only sees this case's lines.
    surface_.log.clear();
    List();
    EXPECT_EQ(operations_.Erase(), c.result) << Log();
    EXPECT_TRUE(InOrder(Log(), c.lines));
    // A failed unlock ends the erase before anything is erased.
    EXPECT_EQ(Flash(0, 1)[0] == 0xFF, c.result == result::kSuccess);
  }
}

TEST_F(OperationsTest, DownloadChecksInTheirOrder) {
  struct Case {
    const char* name;
    const char* chip;
    std::string cameraExtra;
    std::vector<uint8_t> image;  // none: no image loaded
    std::function<void(ToolSettings&)> settings;
    int result;
    const char* said;
    std::vector<uint8_t> flash = {};  // at address 0
  };
  const auto keep = [](ToolSettings&) {};
  // The 5310's own image, and a camera whose prefix puts slot 0 elsewhere.
  const std::vector<uint8_t> own = test::FamHPrefixedImage(test::SampleIdentity(0x3C71, 0x5A10)).Build();
  test::ImageBuilder otherLayout(0x100, 0xFF);
  test::FamHPrefix(otherLayout, 0, 1, 0x4000);
  const std::string emptyInput = dir_.File("in") + "/";
  // Each case breaks one check; the checks before it pass.
  const Case cases[] = {
      {"no image", "5302", "", {}, keep, result::kFwLoadFail, "Fail, please load binary first.\r\n"},
      {"streaming", "5302", R"(, "registers": {"0x2509": "0x10"})", Image5302(), keep, result::kDevicePreviewing,
       "Fail, please stop preview first.\r\n"},
      {"no shop-floor name to burn", "5302", "", Image5302(),
       [&](ToolSettings& s) {
         s.shopFloorEnable = 1;
         s.sfIn = emptyInput;
         s.String(StringKind::kManufacturer).burn = 1;
       },
       result::kNoShopFloorInput, "Cannot find Manufacturer in EMES folder\r\n"},
      {"image for another chip, answered No", "5302", "", test::PlainB701Image(test::SampleIdentity()).Build(), keep,
       result::kFwLoadFail, "it seems bin file not match IC\r\nAbort\r\n"},
      {"image of another maker", "5310", "", test::FamHPrefixedImage(test::SampleIdentity(0x1234)).Build(), keep,
       result::kVidPidMismatch, "Cannot download firmware to this device, VID/PID not match.\r\n"},
      {"flash prefix of another layout", "5310", "", own, keep, result::kUnknownError,
       "** Cannot download FW to this device, please contact vendor.\r\n", otherLayout.Build()},
      {"download fails", "5302", kEraseRefused, Image5302(), keep, result::kDownloadFail, "Skip reset device\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings are reset for each case so one case's lambda cannot leak into the next.
    settings_ = ToolSettings();
    c.settings(settings_);
    Attach(c.chip, c.cameraExtra);
    if (!c.flash.empty()) SetFlash(0, c.flash);
    surface_.log.clear();
    // An empty image points the path box at a file that does not exist, so nothing is loaded.
    cameras_.SetImagePath(c.image.empty() ? dir_.File("missing.bin")
                                          : dir_.Write("fw.bin", std::string(c.image.begin(), c.image.end())));
    cameras_.Enumerate();
    EXPECT_EQ(operations_.Download(), c.result) << Log();
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
    // Only the last two cases get past the checks into the worker, so every earlier rejection must
    // happen before "Start Download FW" is logged.
    const bool reachedWorker = c.result == result::kDownloadFail || c.result == result::kUnknownError;
    EXPECT_EQ(Log().find("Start Download FW") != std::string::npos, reachedWorker) << Log();
  }
}

TEST_F(OperationsTest, AHeadlessRunRefusesAnImageForAnotherChipAsUserAbort) {
  Attach("5302");
  List(test::PlainB701Image(test::SampleIdentity()).Build());
  // Unattended, the mismatch question is not put to the operator and the download ends as a user
  // abort.
  operations_.SetUnattended(true);
  EXPECT_EQ(operations_.Download(), result::kUserAbort);
  surface_.answer = true;  // the operator says Yes: the download goes on
  operations_.SetUnattended(false);
  operations_.Download();
  // InOrder finds the first run's Abort, then the second run's mismatch line, then that run's
  // start of download.
  EXPECT_TRUE(InOrder(Log(), {"Abort\r\n", "it seems bin file not match IC\r\n", "Start Download FW\r\n"}));
  // Each of the two runs records a question.
  EXPECT_EQ(surface_.questions.size(), 2u);
}

TEST_F(OperationsTest, AnUnreadableKeptSectorStopsTheDownloadBeforeItWrites) {
  // KeepData_1 at 0x1F000 must be read back before writing, and every data read fails.
  Settings("[KeepData_1]\r\nstart=1F000\r\nlength=0\r\n");
  Attach("5302", R"(, "faults": [{"selector": "XU_SF_DATA", "direction": "get", "times": 100000, "status": "fail"}])");
  SetFlash(0, Pattern(4096));
  List(Image5302());
  EXPECT_EQ(operations_.Download(), result::kDownloadFail);
  EXPECT_EQ(operations_.WorkerText(), "Keep specify data fail, stop \r\n");
  EXPECT_EQ(Log().find("Skip reset device"), std::string::npos) << Log();
  // The flash still holds the pattern, so nothing was written or erased.
  EXPECT_EQ(Flash(0, 4096), Pattern(4096));
}

TEST_F(OperationsTest, BurnedValuesAreUsedUpEvenWhenTheDownloadFails) {
  dir_.Write("SerialNumber.txt", "SN*****\r\nSN01099\r\n");
  StringSettings& sn = settings_.String(StringKind::kModuleSerial);
  // With the decimal rule and auto-increment, SN01099 becomes SN01100 even though the erase
  // failure fails the download.
  sn = {.file = "SerialNumber.txt", .burn = 1, .autoPlus = 1, .rule = StringRule::kDecimal};
  Attach("5302", kEraseRefused);
  List(Image5302());
  EXPECT_EQ(operations_.Download(), result::kDownloadFail) << Log();
  EXPECT_EQ(dir_.Read("SerialNumber.txt"), "SN*****\r\nSN01100\r\n");
  EXPECT_EQ(Log().find("Update string fail"), std::string::npos) << Log();
}

// Serial-only mode: no image is downloaded, the camera takes one string into its flash.
class SerialOnlyTest : public OperationsTest {
 protected:
  // The camera runs `flash`; its image is loaded too, and every string file holds a counter.
  void Start(const std::string& chip, const std::vector<uint8_t>& flash) {
    // The flash file is there before the bench opens: the camera boots what it holds.
    const std::filesystem::path bench = WriteBench(test::OneCameraBench(test::CameraJson(chip, R"({"part": "GD25Q16C"})")));
    // A 2 MB flash of 0xFF with `flash` at its start is written next to the bench file under the
    // name the bench reads. Reopen then boots the camera from it.
    std::vector<uint8_t> whole(2u << 20, 0xFF);
    std::copy(flash.begin(), flash.end(), whole.begin());
    std::ofstream(bench.parent_path() / (bench.stem().string() + "-c.flash"), std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    Reopen();
    dir_.Write("iManufacturer.txt", "MK***\r\nMK041\r\n");
    dir_.Write("iSerialNumber.txt", "SD***\r\nSD007\r\n");
    dir_.Write("SerialNumber.txt", "SN*****\r\nSN01099\r\n");
    settings_.downloadSnOnly = 1;
    settings_.snGlitch = 1;  // never written into a camera
    for (StringKind kind : {StringKind::kManufacturer, StringKind::kSerialDescriptor, StringKind::kModuleSerial}) {
      settings_.String(kind).autoPlus = 1;
      settings_.String(kind).rule = StringRule::kDecimal;
    }
    settings_.String(StringKind::kManufacturer).file = "iManufacturer.txt";
    settings_.String(StringKind::kSerialDescriptor).file = "iSerialNumber.txt";
    settings_.String(StringKind::kModuleSerial).file = "SerialNumber.txt";
    // The product string is set up with a counter like the others, but burn is left to each case.
    settings_.String(StringKind::kProduct) = {.file = "iProduct.txt", .autoPlus = 1, .rule = StringRule::kDecimal};
    dir_.Write("iProduct.txt", "PR***\r\nPR001\r\n");
    std::filesystem::create_directories(dir_.path() / "in");
    std::filesystem::create_directories(dir_.path() / "out");
    dir_.Write("in/A123.txt", "");
    settings_.shopFloorEnable = 1;
    settings_.sfIn = dir_.File("in") + "/";
    settings_.sfOut = dir_.File("out") + "/";
    List(flash);
  }
  // Lists the cameras again once the restarted camera is back.
  void ListAfterRestart() {
    // Up to 20 tries of 500 ms each, so about 10 seconds, then the test fails.
    for (int attempt = 0; attempt < 20; ++attempt) {
      platform::Sleep(500);
      cameras_.Enumerate();
      if (cameras_.Current()) return;
    }
    FAIL() << "the camera did not come back";
  }
  // Returns what follows the first line: the pattern line "SN*****" is dropped and the counter
  // line kept.
  std::string Counter(const char* file) { return dir_.Read(file).substr(dir_.Read(file).find('\n') + 1); }
};

// The camera's existing strings, which show through wherever a case does not write one.
const test::Identity kOld{0x1D6B, 0x0102, 0x0315, 0x0A0B, "Old Maker", "Old Product", "OLD-1"};

// The manufacturer string goes before the serial-number descriptor before the SN; every value
// set to burn is used up, the one written or not.
TEST_F(SerialOnlyTest, WritesExactlyOneStringIntoTheCamera) {
  struct Case {
    const char* name;
    std::vector<StringKind> burned;
    std::string manufacturer, serial, moduleSerial;
  };
  const Case cases[] = {
      {"manufacturer first", {StringKind::kManufacturer, StringKind::kSerialDescriptor, StringKind::kModuleSerial},
       "MK041", "OLD-1", ""},
      {"serial descriptor next", {StringKind::kSerialDescriptor, StringKind::kModuleSerial}, "Old Maker", "SD007", ""},
      {"SN last", {StringKind::kModuleSerial}, "Old Maker", "OLD-1", "SN01099"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_ = ToolSettings();
    // Only the first burned kind in the order manufacturer, serial descriptor, SN is written into
    // the camera, but every burned counter moves on.
    for (StringKind kind : c.burned) settings_.String(kind).burn = 1;
    Start("5304", test::RecordSectorImage(0x17, 122, kOld).Build());
    // Before the download the camera holds no module serial, so a later nonempty one came from
    // this run.
    ASSERT_TRUE(cameras_.Readout().moduleSerial.empty()) << cameras_.Readout().moduleSerial;

    EXPECT_EQ(operations_.Download(), result::kSuccess) << Log();
    EXPECT_EQ(operations_.WorkerText(), "Download Success\r\n");
    EXPECT_TRUE(InOrder(Log(), {"Start Download FW\r\n", "Reset device\r\n", "Download progress finished\r\n"}));
    // The shop-floor input file is consumed and the result is written under the same name in the
    // output folder.
    EXPECT_EQ(dir_.Read("out/A123.txt"), ShopFloor::ResultBytes(result::kSuccess));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "in/A123.txt"));
    // The manufacturer counter moves only when all three are burned, and the descriptor counter
    // when at least two are. The SN counter is burned in every case.
    const bool m = c.burned.size() == 3, s = c.burned.size() >= 2;
    EXPECT_EQ(Counter("iManufacturer.txt"), m ? "MK042\r\n" : "MK041\r\n");
    EXPECT_EQ(Counter("iSerialNumber.txt"), s ? "SD008\r\n" : "SD007\r\n");
    EXPECT_EQ(Counter("SerialNumber.txt"), "SN01100\r\n");

    ListAfterRestart();
    EXPECT_EQ(cameras_.Readout().manufacturer, c.manufacturer);
    EXPECT_EQ(cameras_.Readout().serial, c.serial);
    EXPECT_EQ(cameras_.Readout().moduleSerial, c.moduleSerial);
  }
}

// A camera that cannot take the string, a value that cannot be made, or no string to write:
// the download fails and says so, never success.
TEST_F(SerialOnlyTest, AStringThatIsNotWrittenFailsTheDownload) {
  struct Case {
    const char* name;
    const char* chip;
    std::vector<uint8_t> flash;
    StringKind burned;
    const char* counter;  // the SN file afterwards
    const char* said;
  };
  const Case cases[] = {
      {"family without the manufacturer string", "5302", test::Plain6781Image(kOld, false).Build(),
       StringKind::kManufacturer, "SN*****\r\nSN01099\r\n", "Skip reset device\r\n"},
      {"family without an SN", "older-6x", test::HeaderImage(0x17, kOld).Build(), StringKind::kModuleSerial,
       "SN*****\r\nSN01100\r\n", "Skip reset device\r\n"},
      {"SN at its maximum", "5304", test::RecordSectorImage(0x17, 122, kOld).Build(), StringKind::kModuleSerial,
       "SN*****\r\nSN99999\r\n", "Update string fail, skip.\r\n"},
      {"only the product string", "5304", test::RecordSectorImage(0x17, 122, kOld).Build(), StringKind::kProduct,
       "SN*****\r\nSN01099\r\n", "No string is set to burn, nothing written.\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_ = ToolSettings();
    settings_.String(c.burned).burn = 1;
    surface_.log.clear();
    // Yes is answered in advance because the older chip's image is a mismatch for the download
    // check.
    surface_.answer = true;  // the older chip's image is downloaded all the same
    Start(c.chip, c.flash);
    // Rewritten after Start so the SN sits at 99999 and cannot be incremented; the file is left as
    // it was.
    if (std::string(c.name).find("maximum") != std::string::npos) dir_.Write("SerialNumber.txt", "SN*****\r\nSN99999\r\n");

    EXPECT_EQ(operations_.Download(), result::kDownloadFail) << Log();
    EXPECT_EQ(operations_.WorkerText(), "Download Failed\r\n");
    EXPECT_NE(Log().find(c.said), std::string::npos) << Log();
    EXPECT_EQ(dir_.Read("out/A123.txt"), ShopFloor::ResultBytes(result::kDownloadFail));
    EXPECT_EQ(dir_.Read("SerialNumber.txt"), c.counter);
    ASSERT_EQ(surface_.statuses.empty(), false);
    // A failure leaves a nonzero last status.
    EXPECT_NE(surface_.statuses.back(), 0u);
  }
}

TEST_F(OperationsTest, SelectionReadsTheSubVersionAndTheModuleSerialNumber) {
  Attach("5304");
  test::ImageBuilder header(0x100, 0xFF);
  // 0x89 0x17 opens the header, and big-endian 0x3105 at offset 0x3E becomes the sub-version.
  // Entry 17 of the table at 0x40, at 0x62, holds 0x3000.
  header.Put(0, {0x89, 0x17}).Be16(4, 0x40).Be16(0x3E, 0x3105).Be16(0x40 + 2 * 17, 0x3000);
  SetFlash(0, header.Build());
  // The module serial is stored as a length-prefixed string at 0x3300.
  SetFlash(0x3300, test::ImageBuilder(0x20, 0xFF).LengthPrefixedString(0, "SN-0042").Build());
  List();
  EXPECT_EQ(cameras_.Readout().subVersion, 0x3105);
  EXPECT_EQ(cameras_.Readout().moduleSerial, "SN-0042");
}

TEST(FlashPrefix, ComparesAllButWhatDiffersFromCameraToCamera) {
  std::vector<uint8_t> camera(kFlashPrefixBytes, 0x11);
  // Byte 0 with byte 1 is the signature, and byte 6 is the slot count, here 2.
  camera[0] = 0x95, camera[1] = 0x28, camera[6] = 2;
  struct Case {
    int at;
    bool matches;
  };
  // Versions, slot choice, slot addresses, lengths and hashes may differ; the signature, the
  // slot count and everything else may not.
  for (const Case& c : {Case{2, true}, Case{5, true}, Case{6, false}, Case{7, true}, Case{11, true}, Case{12, true},
                        Case{16, false}, Case{20, true}, Case{24, true}, Case{55, true}, Case{44 + 12, true},
                        Case{44 + 16, false}, Case{44 + 20, true}, Case{44 + 55, true}, Case{1, true}}) {
    SCOPED_TRACE(c.at);
    std::vector<uint8_t> image = camera;
    // XOR with 0x40 flips one bit, so every listed byte differs from the camera's.
    image[static_cast<size_t>(c.at)] ^= 0x40;
    // Byte 1 is the signature: an image without one is not compared at all.
    EXPECT_EQ(FlashPrefixesMatch(camera.data(), image.data()), c.matches);
  }
  // A slot count past what 100 bytes hold normalises the 100 bytes and nothing beyond them.
  camera[6] = 0xFE;
  std::vector<uint8_t> image = camera;
  // Byte 99 is the last of the 100 normalised bytes, so a change there is ignored; byte 60 lies in
  // the compared part.
  image[99] ^= 1;
  EXPECT_TRUE(FlashPrefixesMatch(camera.data(), image.data()));
  image[60] ^= 1;
  EXPECT_FALSE(FlashPrefixesMatch(camera.data(), image.data()));
}

class StressTestTest : public OperationsTest {
 protected:
  // Declared after the base members so settings_, cameras_, operations_ and log_ exist when it is
  // built.
  StressTest stress_{settings_, cameras_, operations_, log_};
};

TEST_F(StressTestTest, StopsAtTheFirstFailingCycleAndKeepsItsLog) {
  Attach("5302");
  List();  // no image
  // Press starts a run and turns the button into Cancel; Run then does the cycles.
  ASSERT_TRUE(stress_.Press());
  EXPECT_STREQ(stress_.ButtonCaption(), "Cancel");
  // With no image, cycle 1 fails the download checks and its result ends the whole test at once.
  EXPECT_EQ(stress_.Run(true, 3), result::kFwLoadFail);
  EXPECT_TRUE(InOrder(Log(), {"Stress test start\r\n", "######## Stress Test 1 / 3 ########\r\n",
                              "Fail, please load binary first.\r\n", "Error occured in stress test, stop.\r\n",
                              "Stress test finished fail\r\n"}));
  EXPECT_EQ(Log().find("Stress Test 2 / 3"), std::string::npos);
  EXPECT_STREQ(stress_.ButtonCaption(), "Stress Test");
  const std::string file = dir_.Read("StressTest.txt");
  // StressTest.txt keeps the log with a bracketed prefix and CR CR LF line ends.
  EXPECT_NE(file.find("] ######## Stress Test 1 / 3 ########\r\r\n\r\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("] Stress test finished fail\r\r\n"), std::string::npos) << file;
  // Logging to the file ends with the test.
  log_.Append("after\r\n");
  EXPECT_EQ(dir_.Read("StressTest.txt"), file);

  // An empty count box, or the box not ticked: no cycle at all.
  stress_.Press();
  // A count of 0 or an unticked box runs no cycle and returns kUnknownError.
  EXPECT_EQ(stress_.Run(true, 0), result::kUnknownError);
  stress_.Press();
  EXPECT_EQ(stress_.Run(false, 3), result::kUnknownError);
  EXPECT_EQ(Log().find("Stress Test 1 / 0"), std::string::npos);
}

TEST_F(StressTestTest, RunsItsCyclesUntilTheCountOrACancel) {
  struct Case {
    int count;
    size_t cancelInCycle;  // 0: never
    int cycles;
  };
  // A count of -1 has no limit and runs until the cancel in cycle 3, with "/ -1" in the headers. A
  // count of 10 cancelled in cycle 2 stops after 2.
  for (const Case& c : {Case{3, 0, 3}, Case{10, 2, 2}, Case{-1, 3, 3}}) {
    SCOPED_TRACE(c.count);
    Attach("5302", "", R"({"part": 17)");
    List(Image5302());
    surface_.log.clear();
    surface_.statuses.clear();
    // The button is pressed again while that cycle's download runs: the download completes.
    surface_.onStatus = [&] {
      // Each status comes at the end of a cycle's download. Pressing when the count of statuses
      // equals cancelInCycle cancels, after that cycle completes.
      if (surface_.statuses.size() == c.cancelInCycle) stress_.Press();
    };
    ASSERT_TRUE(stress_.Press());
    EXPECT_EQ(stress_.Run(true, c.count), result::kSuccess) << Log();
    const std::string total = std::to_string(c.count);
    const std::string last = "######## Stress Test " + std::to_string(c.cycles) + " / " + total + " ########\r\n";
    EXPECT_TRUE(InOrder(Log(), {"######## Stress Test 1 / " + total + " ########\r\n", last, "Stress test finished ok\r\n"}));
    EXPECT_EQ(Log().find("Stress Test " + std::to_string(c.cycles + 1) + " / "), std::string::npos) << Log();
    EXPECT_EQ(surface_.statuses, std::vector<uint32_t>(static_cast<size_t>(c.cycles), 0));
    // The cycle text shows the cycles run, followed by " /".
    EXPECT_EQ(stress_.CycleText(), std::to_string(c.cycles) + " /");
    EXPECT_STREQ(stress_.ButtonCaption(), "Stress Test");
  }
}

}  // namespace
}  // namespace zarvex::app
