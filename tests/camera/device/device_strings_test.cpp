// Rewriting a camera's descriptor strings and module serial number in its flash, seen the way
// a host sees the result: the camera restarted and its USB descriptors (and SN) read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera/device/camera_finder.h"
#include "platform/os/clock.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"
#include "support/log_capture.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

using test::Bytes;

const test::Identity kOld{0x1D6B, 0x0102, 0x0315, 0x0A0B, "Old Maker", "Old Product", "OLD-1"};

// A chip preset and the firmware its flash holds.
struct Chip {
  const char* preset;
  Bytes flash;
  size_t slot;  // the longest text that fits (no glitch)
};

std::vector<Chip> WritableChips() {
  return {
      {"5303", test::RecordSectorImage(0x17, 116, kOld).Build(), 32},
      {"5304", test::RecordSectorImage(0x17, 122, kOld).Build(), 32},
      {"5306", test::RecordSectorImage(0x26, 156, kOld).Build(), 32},
      {"5308", test::RecordSectorImage(0x17, 122, kOld).Build(), 32},
      {"5307", test::FamDImage('S', kOld, true).Build(), 31},
      {"5310", test::FamHCodeOnlyImage(kOld, false).Build(), 31},
  };
}

class DeviceStringsTest : public test::BenchTest {
 protected:
  void TearDown() override {
    cam_.Close();
    ClearCameraFinderList();
  }
  void Open(const std::string& preset, const Bytes& flash, const std::string& part = R"({"part": "GD25Q16C"})") {
    // The flash file is there before the bench opens: the camera boots what it holds.
    const std::filesystem::path bench = WriteBench(test::OneCameraBench(test::CameraJson(preset, part)));
    Bytes whole(2u << 20, 0xFF);
    std::copy(flash.begin(), flash.end(), whole.begin());
    std::ofstream(bench.parent_path() / (bench.stem().string() + "-c.flash"), std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    Reopen();
    ClearCameraFinderList();
    ASSERT_EQ(cam_.VantrelCam_Init_IC('e', 0), 0);
  }
  // Restarts the camera and opens it again once it is back on the bus.
  void Reboot() {
    cam_.Reset();
    cam_.Close();
    for (int attempt = 0; attempt < 20; ++attempt) {
      platform::Sleep(500);
      ClearCameraFinderList();
      if (cam_.VantrelCam_Init_IC('e', 0) == status::kOk) return;
    }
    FAIL() << "the camera did not come back";
  }
  struct Usb {
    std::string manufacturer, product, serial;
  };
  Usb Descriptors() {
    char m[64] = {}, p[64] = {}, s[64] = {};
    EXPECT_EQ(cam_.GetDescriptorString(m, p, s), 0);
    return {m, p, s};
  }
  camera cam_;
};

// Every family that keeps the strings: the longest text, one character more (refused, nothing
// written), an empty text, Latin-1 and the glitch character, each read back after a restart.
TEST_F(DeviceStringsTest, EachFamilyRewritesItsStringsAndReportsThemAfterARestart) {
  for (const Chip& chip : WritableChips()) {
    for (bool serial : {false, true}) {
      SCOPED_TRACE(std::string(chip.preset) + (serial ? " serial" : " manufacturer"));
      auto write = [&](const std::string& text, size_t length, bool glitch) {
        return serial ? cam_.SetSerialNumberString(text.c_str(), length, glitch)
                      : cam_.SetManufacturerString(text.c_str(), length, glitch);
      };
      // The glitch character takes the room of one character in the 64-byte slots.
      const std::string glitchLongest(chip.slot == 32 ? 32 : chip.slot - 1, 'G');
      const struct {
        std::string text;
        size_t length;
        bool glitch;
        Status status;
        std::string shown;
      } cases[] = {
          {std::string(chip.slot, 'L'), 32, false, status::kOk, std::string(chip.slot, 'L')},
          {std::string(chip.slot + 1, 'X'), chip.slot + 1, false, status::kInvalidArg, ""},
          {glitchLongest, 32, true, status::kOk, ("\x07" + glitchLongest).substr(0, 32)},  // the host reads 32
          {"", 32, false, status::kOk, ""},
          {"Caf\xE9 \xD8ptik \xB5", 32, false, status::kOk, "Caf\xE9 \xD8ptik \xB5"},
          {"G5", 32, true, status::kOk, "\x07G5"},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.glitch ? " with the glitch" : ""));
        Open(chip.preset, chip.flash);
        const Bytes before = Flash();
        ASSERT_EQ(write(c.text, c.length, c.glitch), c.status);
        if (c.status != status::kOk) {
          EXPECT_EQ(Flash(), before) << "a refused text writes nothing";
          continue;
        }
        Reboot();
        const Usb usb = Descriptors();
        EXPECT_EQ(serial ? usb.serial : usb.manufacturer, c.shown);
        EXPECT_EQ(serial ? usb.manufacturer : usb.serial, serial ? kOld.manufacturer : kOld.serial);
        EXPECT_EQ(usb.product, kOld.product) << "the product string's table entry stays";
      }
    }
  }
}

// A longer text is cut to the length argument; a shorter one is written whole.
TEST_F(DeviceStringsTest, TheLengthArgumentCutsOnlyTextsOverTheLimit) {
  const Bytes flash = test::RecordSectorImage(0x17, 122, kOld).Build();
  const std::string long33(33, 'A');
  Open("5304", flash);
  ASSERT_EQ(cam_.SetManufacturerString(long33.c_str(), 20, false), 0);
  ASSERT_EQ(cam_.SetSerialNumberString("TEN-CHARS!", 20, false), 0);
  Reboot();
  EXPECT_EQ(Descriptors().manufacturer, std::string(20, 'A'));
  EXPECT_EQ(Descriptors().serial, "TEN-CHARS!");
  EXPECT_EQ(cam_.SetSerialNumberString("X", 0, false), status::kInvalidArg);
  EXPECT_EQ(cam_.SetSerialNumberString(nullptr, 5, false), status::kInvalidArg);
}

// Chips that keep no such string say so and leave the flash alone.
TEST_F(DeviceStringsTest, ChipsWithoutTheStringSaySoAndWriteNothing) {
  const struct {
    const char* preset;
    Bytes flash;
    Status status;
  } cases[] = {
      {"5309", test::RecordSectorImage(0x1C, 122, kOld).Build(), status::kNotImplemented},  // no index reader
      {"5305", test::BootLoaderImage(kOld, true).Build(), status::kNotImplemented},          // no writer
      {"older-6x", test::HeaderImage(0x17, kOld).Build(), status::kNotImplemented},        // no descriptor
      {"5301", test::PlainB701Image(kOld).Build(), status::kNothingToDo},                   // index needs the flash type
      {"5302", test::Plain6781Image(kOld, false).Build(), status::kNothingToDo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    Open(c.preset, c.flash);
    const Bytes before = Flash();
    EXPECT_EQ(cam_.SetManufacturerString("New", 3, false), c.status);
    EXPECT_EQ(cam_.SetSerialNumberString("New", 3, false), c.status);
    EXPECT_EQ(Flash(), before);
  }
}

// The string-sector writers read their sector back: a part that programs a wrong bit fails the
// write instead of reporting it done, and the log says where it went wrong.
TEST_F(DeviceStringsTest, AStringSectorThatReadsBackWrongFails) {
  for (const Chip& chip : WritableChips()) {
    if (chip.slot == 32) continue;
    SCOPED_TRACE(chip.preset);
    const int sector = std::string(chip.preset) == "5307" ? 0x2000 : 0x1000;
    Open(chip.preset, chip.flash,
         R"({"part": "GD25Q16C", "bitFlips": [{"address": )" + std::to_string(sector + 6) + R"(, "mask": 1}]})");
    test::LogCapture log;
    EXPECT_EQ(cam_.SetSerialNumberString("NEW-2", 5, false), status::kFail);
    EXPECT_EQ(log.Count("[INF] start sector erase\r\n"), 1u);
    EXPECT_EQ(log.Count("[ERR] Compare Fail.\r\n"), 1u);
  }
}

// A camera that drops off the bus in the middle of the write never reports it done, and
// afterwards shows its old string (or, its string sector half written, none), never a part of
// the new one.
TEST_F(DeviceStringsTest, ACameraThatDropsOffMidWriteFails) {
  for (const Chip& chip : WritableChips()) {
    SCOPED_TRACE(chip.preset);
    Open(chip.preset, chip.flash);
    WithCamera([](sim::SimCamera& c) {
      sim::FaultRule rule;
      rule.selector = 15;
      rule.direction = sim::Direction::Set;
      rule.dropOff = true;
      c.AddFault(rule);
    });
    EXPECT_NE(cam_.SetSerialNumberString("NEW-SERIAL-0001", 32, false), status::kOk);
    Reopen();
    cam_.Close();
    ClearCameraFinderList();
    ASSERT_EQ(cam_.VantrelCam_Init_IC('e', 0), 0);
    const std::string shown = Descriptors().serial;
    EXPECT_EQ(shown.find("NEW"), std::string::npos) << shown;
  }
}

// The SN: the longest that fits its one length byte, one more refused with nothing written,
// an empty one and Latin-1, read back after the write.
TEST_F(DeviceStringsTest, EachFamilyRewritesTheSN) {
  const std::string longest(126, 'S');
  for (const Chip& chip : WritableChips()) {
    SCOPED_TRACE(chip.preset);
    const struct {
      std::string text;
      Status status;
    } cases[] = {{longest, status::kOk}, {longest + "T", status::kInvalidArg}, {std::string(128, 'U'), status::kInvalidArg},
                 {"", status::kOk}, {"M\xD6" "D-\xE9", status::kOk}};
    for (const auto& c : cases) {
      Open(chip.preset, chip.flash);
      const Bytes before = Flash();
      ASSERT_EQ(cam_.SetSNString(c.text.c_str(), c.text.size()), c.status) << c.text.size();
      if (c.status != status::kOk) {
        EXPECT_EQ(Flash(), before);
        continue;
      }
      Reboot();
      char sn[160] = "stale";
      EXPECT_EQ(cam_.GetSNString(sn, sizeof sn), 0);
      EXPECT_EQ(std::string(sn), c.text);
      EXPECT_EQ(Descriptors().serial, kOld.serial) << "the USB strings stay";
    }
  }
  Open("older-6x", test::HeaderImage(0x17, kOld).Build());
  EXPECT_EQ(cam_.SetSNString("SN-1", 4), status::kNotImplemented);
  // The 5302's custom data starts inside a sector: written back as a sector it would shift.
  Open("5302", test::Plain6781Image(kOld, false).Build());
  const Bytes before = Flash();
  EXPECT_EQ(cam_.SetSNString("SN-1", 4), status::kFail);
  EXPECT_EQ(Flash(), before);
}

// The USB identity: zero fields keep theirs; all zero touches nothing.
TEST_F(DeviceStringsTest, TheIdentityIsRewrittenFieldByField) {
  for (const Chip& chip : WritableChips()) {
    if (std::string(chip.preset) == "5308" || std::string(chip.preset) == "5303") continue;
    SCOPED_TRACE(chip.preset);
    Open(chip.preset, chip.flash);
    const Bytes before = Flash();
    EXPECT_EQ(cam_.SetVIDPIDFWVersion(0, 0, 0), status::kNothingToDo);
    EXPECT_EQ(Flash(), before);
    ASSERT_EQ(cam_.SetVIDPIDFWVersion(0x2222, 0, 0x0999), 0);
    Reboot();
    DeviceLocation where;
    ASSERT_EQ(cam_.Get_information_OS(&where), 0);
    EXPECT_EQ(where.VID, 0x2222);
    EXPECT_EQ(where.PID, kOld.pid);
    EXPECT_EQ(where.REV, 0x0999);
  }
  // The "5311" model keeps its identity elsewhere than the header's record: refused, untouched.
  Open("5304", test::RecordSectorImage(0x17, 122, kOld).Text(0x0B, "5311").Build());
  const Bytes before = Flash();
  EXPECT_EQ(cam_.SetVIDPIDFWVersion(0x2222, 0x3333, 0x0999), status::kNotImplemented);
  EXPECT_EQ(Flash(), before);
}

// The boot-loader chip keeps its identity in two records of values and complements; the new
// identity is the one it reports.
TEST_F(DeviceStringsTest, TheBootLoaderChipReportsTheIdentityItsRecordsHold) {
  test::ImageBuilder app(0x10000, 0xFF);
  app.Put(0, {0x12, 0x34}).Descriptor(0x3000, kOld.vid, kOld.pid, kOld.bcd);
  Open("5305", app.Build());
  ASSERT_EQ(cam_.SetVIDPIDFWVersion(0x2222, 0x3333, 0x0999), 0);
  Reboot();
  DeviceLocation where;
  ASSERT_EQ(cam_.Get_information_OS(&where), 0);
  EXPECT_EQ(where.VID, 0x2222);
  EXPECT_EQ(where.PID, 0x3333);
  EXPECT_EQ(where.REV, 0x0999);
}

}  // namespace
}  // namespace zarvex
