// Keep and rework on bench cameras: a camera's measured shading, its own string data and its
// SN go into an image before a download; the image of a family that carries nothing keeps
// its length, and the record cached by one rework serves a camera whose own record is not
// usable.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "camera/device/camera_finder.h"
#include "camera/image/kept_shading.h"
#include "camera/image/rework_cache.h"
#include "platform/os/clock.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"
#include "zarvex/camera.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::ImageBuilder;

const test::Identity kId = test::SampleIdentity();

Bytes LengthPrefixed(const std::string& text) { return ImageBuilder(0).LengthPrefixedString(0, text).Build(); }
Bytes SNRecord(const std::string& text) {
  const auto length = uint8_t(2 + 2 * text.size());
  return ImageBuilder(0).Put(0, {0x00, length, length, 0x03}).Utf16(4, text).Build();
}

class KeepAndReworkTest : public test::BenchTest {
 protected:
  KeepAndReworkTest() { setenv("TMPDIR", temp_.path().string().c_str(), 1); }
  ~KeepAndReworkTest() override { unsetenv("TMPDIR"); }
  void TearDown() override { ClearCameraFinderList(); }

  void Open(const char* chip, const std::vector<std::pair<uint32_t, Bytes>>& flash, const std::string& extra = "") {
    cam_.Close();
    OpenBench(test::OneCameraBench(test::CameraJson(chip, R"({"part": "GD25Q16C"})", extra)));
    for (const auto& [at, bytes] : flash) SetFlash(at, bytes);
    ClearCameraFinderList();
    ASSERT_EQ(cam_.VantrelCam_Init_IC('e', 0), 0);
    ASSERT_EQ(cam_.Get_FlashType(&flashType_), 0);
  }
  Status Rework(Bytes& image, size_t& size, int mode) { return cam_.ReworkFW(&image, &size, flashType_, mode); }
  std::string Manufacturer(const Bytes& image, size_t size) {
    char text[64] = {};
    EXPECT_EQ(GetFWManufacturerString(image.data(), size, text, sizeof text), status::kOk);
    return text;
  }
  std::string SN(const Bytes& image, size_t size) {
    char text[160] = {};
    GetFWSNString(image.data(), size, text, sizeof text);
    return text;
  }

  // Downloads the image with a restart and opens the camera again on its port once it is
  // back: it runs the image's code and enumerates with the image's identity.
  void DownloadAndFindAgain(const Bytes& image, size_t size, const test::Identity& id) {
    DeviceLocation before;
    ASSERT_EQ(cam_.Get_information_OS(&before), 0);
    uint8_t state = 0, progress = 0;
    ASSERT_EQ(cam_.Download_FW(image.data(), size, flashType_, 0, 0, &state, &progress, 1, 0, nullptr, nullptr), 0);
    platform::Sleep(3000);
    cam_.Close();
    ClearCameraFinderList();
    ASSERT_EQ(cam_.VantrelCam_Init_Hub_Port(before.hubId, before.port), 0);
    EXPECT_EQ(WithCamera([](sim::SimCamera& s) { return s.Running().state; }), sim::RunState::Firmware);
    DeviceLocation after;
    ASSERT_EQ(cam_.Get_information_OS(&after), 0);
    EXPECT_EQ(std::vector<uint16_t>({after.VID, after.PID, after.REV}), std::vector<uint16_t>({id.vid, id.pid, id.bcd}));
  }
  // The strings the camera reports on the bus: [1] manufacturer, [2] product, [3] serial.
  std::vector<std::string> Reported() {
    char text[3][64] = {};
    EXPECT_EQ(cam_.GetDescriptorString(text[0], text[1], text[2]), 0);
    return {"", text[0], text[1], text[2]};
  }

  testing::ScratchDir temp_;
  camera cam_;
  uint8_t flashType_ = 0;
};

// A header-family camera: header word 0 at 0x3000 names the record sector of mode 0 (and the
// custom data with the SN); mode 1's record lies a sector later.
std::vector<std::pair<uint32_t, Bytes>> HeaderCamera(uint8_t variant, const Bytes& mode0, const Bytes& mode1,
                                                     size_t firstWord = 17) {
  ImageBuilder header(0x100, 0xFF);
  header.Put(0, {0x89, variant}).Be16(4, 0x40).Be16(0x40 + 2 * firstWord, 0x3000);
  return {{0, header.Build()}, {0x3000, mode0}, {0x3300, SNRecord("MOD-OWN")}, {0x4000, mode1}};
}

TEST_F(KeepAndReworkTest, HeaderFamiliesCarryTheirRecordAndSN) {
  for (const char* chip : {"5304", "5309", "5308", "5303"}) {
    for (int mode : {0, 1}) {
      const std::string where = std::string(chip) + " mode " + std::to_string(mode);
      // 5303's header words start one word earlier.
      const size_t firstWord = std::string(chip) == "5303" ? 16 : 17;
      Open(chip, HeaderCamera(0x16, LengthPrefixed("Own Zero"), LengthPrefixed("Own One"), firstWord));
      // The image's record pointers: H + 32 + 4 x mode names the record's place.
      ImageBuilder b = test::HeaderImage(0x17, kId);
      b.Be16(test::kHeaderH + 32, 0x1000).Be16(test::kHeaderH + 36, 0x1000);
      Bytes image = b.Build();
      size_t size = image.size();
      ASSERT_EQ(Rework(image, size, mode), status::kOk) << where;
      const Bytes record = LengthPrefixed(mode == 0 ? "Own Zero" : "Own One");
      EXPECT_EQ(size, b.bytes().size() + record.size()) << where;
      EXPECT_EQ(Manufacturer(image, size), mode == 0 ? "Own Zero" : "Own One") << where;
      EXPECT_EQ(SN(image, size), "MOD-OWN") << where;
      EXPECT_EQ(rework_cache::Load(std::stoi(chip)), record) << where;  // cached for later reworks
    }
  }
}

TEST_F(KeepAndReworkTest, AnUnusableRecordTakesTheCachedOne) {
  ImageBuilder unusable(0x10, 0xFF);  // length byte 0xFF: erased
  const Bytes cached = LengthPrefixed("Cached");
  ASSERT_EQ(rework_cache::Save(5304, cached), status::kOk);
  Open("5304", HeaderCamera(0x17, unusable.Build(), unusable.Build()));
  Bytes image = test::HeaderImage(0x17, kId).Build();
  size_t size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(Manufacturer(image, size), "Cached");

  // No cache file either: the default record.
  std::remove(rework_cache::PathOf(5304).c_str());
  image = test::HeaderImage(0x17, kId).Build();
  size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(Manufacturer(image, size).substr(0, 13), "VantrelIT INC");
}

// Camera and image both keep H at 0x40: their table pointers lie at the same place.
constexpr size_t kTablePointers = test::kHeaderH + size_t{kept_shading::kPointersStandard};

// A header camera with measured shading: three tables of 768 bytes at 0xC000.. behind the
// pointers at H + 94, the marker at the top of its first 64 KB, its own records and SN.
Bytes ShadedHeaderCamera() {
  Bytes flash(0x10000, 0xFF);
  for (const auto& [at, bytes] : HeaderCamera(0x17, LengthPrefixed("Own Zero"), LengthPrefixed("OWN-ONE")))
    std::copy(bytes.begin(), bytes.end(), flash.begin() + at);
  for (size_t t = 0; t < 3; ++t) {
    const auto table = uint16_t(0xC000 + 0x400 * t);
    flash[kTablePointers + 2 * t] = uint8_t(table >> 8);
    flash[kTablePointers + 2 * t + 1] = uint8_t(table);
    for (size_t i = 0; i < 768; ++i) flash[table + i] = uint8_t(0xA0 + t + i % 7);
  }
  flash[0xFFD0] = '0';
  flash[0xFFE0] = 'd';
  flash[0xFFF0] = 'x';
  return flash;
}

// The whole trip: the camera's own data goes into an image that carries other values, the
// image is downloaded with a restart, and the camera, found again on its port, runs the
// image's code and reports its own records, SN and shading tables.
TEST_F(KeepAndReworkTest, OwnDataSurvivesTheDownload) {
  const test::Identity image = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  // Which of the image's string records (1 manufacturer, 2 product, 3 serial) the mode's
  // record lands on for a camera of header variant 0x17. (The 5303's download is not built.)
  const struct {
    const char* chip;
    int mode;
    int carried;
  } cases[] = {
      {"5304", 0, 1}, {"5304", 1, 3}, {"5309", 0, 1}, {"5309", 1, 3}, {"5308", 0, 1}, {"5308", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " mode " + std::to_string(c.mode));
    const Bytes camera = ShadedHeaderCamera();
    Open(c.chip, {{0, camera}});
    ImageBuilder b = test::HeaderImage(0x17, image);
    for (size_t t = 0; t < 3; ++t) b.Be16(kTablePointers + 2 * t, uint16_t(0x1400 + 0x300 * t));
    Bytes bytes = b.Build();
    size_t size = bytes.size();
    ASSERT_EQ(cam_.KeepDeviceShadingTable(&bytes, &size, flashType_), status::kOk);
    ASSERT_EQ(Rework(bytes, size, c.mode), status::kOk);
    DownloadAndFindAgain(bytes, size, image);
    const std::vector<std::string> reported = Reported();
    const std::string expected[] = {"", image.manufacturer, image.product, image.serial};
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(reported[size_t(k)], k == c.carried ? (c.mode == 0 ? "Own Zero" : "OWN-ONE") : expected[k]) << k;
    char sn[64] = {};
    ASSERT_EQ(cam_.GetSNString(sn, sizeof sn), 0);
    EXPECT_STREQ(sn, "MOD-OWN");
    Bytes tables(0x1000);
    ASSERT_EQ(cam_.Upload_Sector(tables.data(), 1, flashType_), 0);
    for (size_t t = 0; t < 3; ++t)
      EXPECT_TRUE(std::equal(tables.begin() + 0x400 + 0x300 * t, tables.begin() + 0x700 + 0x300 * t,
                             camera.begin() + 0xC000 + 0x400 * t)) << "table " << t;
  }
}

// A code-bank camera's string sector at 0x2000: its own manufacturer "Own Co" and serial
// number "S-77" (entries 1 and 2 with their descriptors) and its SN "MOD-7".
Bytes CodeBankStringSector() {
  ImageBuilder sector(0x1000, 0xFF);
  sector.Text(0, "KRIV");
  sector.Put(0x40, {0x00, 14, 0x00, 0x00, 0x20, 0xC0}).BareString(0xC0, "Own Co");
  sector.Put(0x4C, {0x00, 10, 0x00, 0x00, 0x21, 0x40}).BareString(0x140, "S-77");
  sector.Put(0x8E, {1, 2, 3});
  return sector.Put(0x300, {0x00, 12, 12, 0x03}).Utf16(0x304, "MOD-7").Build();
}

TEST_F(KeepAndReworkTest, CodeBankFamilyCarriesItsStringEntries) {
  Open("5307", {{0x2000, CodeBankStringSector()}});
  Bytes image = test::FamDImage('S', kId, true).Build();
  size_t size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(size, test::FamDImage('S', kId, true).Build().size());  // patched in place
  EXPECT_EQ(Manufacturer(image, size), "Own Co");
  char serial[64] = {};
  ASSERT_EQ(GetFWSerialNumberString(image.data(), size, serial, sizeof serial), status::kOk);
  EXPECT_STREQ(serial, "S-77");
  EXPECT_EQ(SN(image, size), "MOD-7");
}

TEST_F(KeepAndReworkTest, CodeBankCameraReportsItsOwnStringsAfterTheDownload) {
  const test::Identity image = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  ImageBuilder shading(0x1000, 0x5A);
  shading.Text(0xC00, "0dx");
  Open("5307", {{0x2000, CodeBankStringSector()}, {0x3000, shading.Build()}});
  ImageBuilder b = test::FamDImage('S', image, true);
  b.Text(0x3C00, "xd0");
  Bytes bytes = b.Build();
  size_t size = bytes.size();
  ASSERT_EQ(cam_.KeepDeviceShadingTable(&bytes, &size, flashType_), status::kOk);
  ASSERT_EQ(Rework(bytes, size, 0), status::kOk);
  DownloadAndFindAgain(bytes, size, image);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"", "Own Co", image.product, "S-77"}));
  char sn[64] = {};
  ASSERT_EQ(cam_.GetSNString(sn, sizeof sn), 0);
  EXPECT_STREQ(sn, "MOD-7");
  Bytes kept(0x1000);
  ASSERT_EQ(cam_.Upload_Sector(kept.data(), 3, flashType_), 0);
  EXPECT_EQ(kept[0], 0x5A);
  EXPECT_EQ(kept[0xBFF], 0x5A);
  EXPECT_EQ(std::string(kept.begin() + 0xC00, kept.begin() + 0xC03), "0dx");
}

TEST_F(KeepAndReworkTest, PrefixedFamilyCarriesItsEntriesIntoTheImagesCustomSector) {
  // The camera's code header names its custom sector at 0x5000 (layout flag 1: absolute).
  ImageBuilder code(0x200, 0xFF);
  code.Put(9, {0xFF, 0xFF, 0x01}).Put(0x100, {0x95, 0x27}).Be32(0x128, 0x5000);
  ImageBuilder sector(0x1000, 0xFF);
  sector.Text(0, "KRIV");
  sector.Put(0x40, {0x00, 12, 0x00, 0x00, 0x50, 0xC0}).BareString(0xC0, "Fifth");
  sector.Put(0x4C, {0x00, 8, 0x00, 0x00, 0x51, 0x40}).BareString(0x140, "H-5");
  sector.Put(0x8E, {1, 2, 3});
  Open("5310", {{0, code.Build()}, {0x5000, sector.Build()}});
  Bytes image = test::FamHCodeOnlyImage(kId, false).Build();
  size_t size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(size, test::FamHCodeOnlyImage(kId, false).Build().size());
  EXPECT_EQ(Manufacturer(image, size), "Fifth");
  char serial[64] = {};
  ASSERT_EQ(GetFWSerialNumberString(image.data(), size, serial, sizeof serial), status::kOk);
  EXPECT_STREQ(serial, "H-5");
  char product[64] = {};
  ASSERT_EQ(GetFWProductString(image.data(), size, product, sizeof product), status::kOk);
  EXPECT_STREQ(product, kId.product.c_str());  // only the manufacturer and serial are the camera's
}

TEST_F(KeepAndReworkTest, AFailedCameraReadIsReturnedWithTheImageUnchanged) {
  // Every bulk flash read fails once the camera is open.
  Open("5304", HeaderCamera(0x17, LengthPrefixed("Own"), LengthPrefixed("Own")),
       R"(, "faults": [{"selector": "XU_SF_DATA", "direction": "get", "nth": 1, "times": 1000, "status": "fail"}])");
  const Bytes original = test::HeaderImage(0x17, kId).Build();
  Bytes image = original;
  size_t size = image.size();
  EXPECT_NE(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(image, original);
  EXPECT_EQ(size, original.size());
}

TEST_F(KeepAndReworkTest, SectorRuleAndFamiliesThatCarryNothing) {
  // 5302: the record sector at its fixed header word replaces the image's, when it fits.
  ImageBuilder own(0x1000, 0x5A);
  own.Put(0, {0x00, 0x08, 0x08, 0x03});
  Open("5302", {{0x7830, own.Build()}});
  ImageBuilder plain(0x9000, 0x00);
  plain.Put(0, {0x55, 0x90});
  Bytes image = plain.Build();
  size_t size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(size, 0x9000u);
  EXPECT_EQ(image[0x7830 + 0x10], 0x5A);
  EXPECT_EQ(rework_cache::Load(5302).size(), 8u + 5);
  // An image that ends before the sector's end keeps its bytes.
  Bytes shortImage = plain.Build();
  shortImage.resize(0x8000);
  size = shortImage.size();
  ASSERT_EQ(Rework(shortImage, size, 0), status::kOk);
  EXPECT_EQ(size, 0x8000u);
  EXPECT_EQ(shortImage[0x7830 + 0x10], 0x00);

  // 5306 carries nothing: same length.
  Open("5306", {});
  image = test::HeaderImage(0x1A, kId).Build();
  size = image.size();
  ASSERT_EQ(Rework(image, size, 0), status::kOk);
  EXPECT_EQ(size, test::HeaderImage(0x1A, kId).Build().size());
}

TEST_F(KeepAndReworkTest, KeepCopiesMeasuredShading) {
  // A 5304 with three tables at 0xC000.. (pointers at H + 94) and the measured marker.
  ImageBuilder flash(0x10000, 0xFF);
  flash.Put(0, {0x89, 0x17}).Be16(4, 0x40);
  for (int t = 0; t < 3; ++t) {
    flash.Be16(0x40 + 94 + 2 * size_t(t), uint16_t(0xC000 + 0x400 * t));
    for (size_t i = 0; i < 768; ++i) flash.Byte(0xC000 + 0x400 * size_t(t) + i, uint8_t(0xA0 + t));
  }
  flash.Byte(0xFFD0, '0').Byte(0xFFE0, 'd').Byte(0xFFF0, 'x');
  ImageBuilder kept(0xA000, 0x00);
  kept.Put(0, {0x89, 0x17}).Be16(4, 0x80);
  for (int t = 0; t < 3; ++t) kept.Be16(0x80 + 94 + 2 * size_t(t), uint16_t(0x2000 + 0x400 * t));

  Open("5304", {{0, flash.Build()}});
  Bytes image = kept.Build();
  size_t size = image.size();
  ASSERT_EQ(cam_.KeepDeviceShadingTable(&image, &size, flashType_), status::kOk);
  ASSERT_EQ(size, 0x10000u);
  EXPECT_EQ(image[0x2000], 0xA0);
  EXPECT_EQ(image[0x2800 + 767], 0xA2);
  EXPECT_EQ(image[0xC000], 0xA0);  // the camera's own flash behind the 40 KB image
  EXPECT_EQ(image[0xFFD0], '0');

  // Without the marker the image stays as it was.
  flash.Byte(0xFFE0, 'e');
  Open("5304", {{0, flash.Build()}});
  image = kept.Build();
  size = image.size();
  ASSERT_EQ(cam_.KeepDeviceShadingTable(&image, &size, flashType_), status::kOk);
  EXPECT_EQ(image, kept.Build());

  Open("5302", {});
  EXPECT_EQ(cam_.KeepDeviceShadingTable(&image, &size, flashType_), status::kNotImplemented);
}

TEST_F(KeepAndReworkTest, KeepCopiesTheShadingBlockWhereTheImageHoldsIt) {
  ImageBuilder sector(0x1000, 0x5A);
  sector.Text(0xC00, "0dx");
  Open("5307", {{0x3000, sector.Build()}});
  ImageBuilder image(0x5000, 0x00);
  image.Text(0x3C00, "xd0");
  Bytes bytes = image.Build();
  size_t size = bytes.size();
  ASSERT_EQ(cam_.KeepDeviceShadingTable(&bytes, &size, flashType_), status::kOk);
  EXPECT_EQ(bytes[0x3000], 0x5A);
  EXPECT_EQ(bytes[0x3C00], '0');
  // An image that ends inside the marker keeps its bytes.
  Bytes shortImage = image.Build();
  shortImage.resize(0x3C02);
  const Bytes before = shortImage;
  size = shortImage.size();
  ASSERT_EQ(cam_.KeepDeviceShadingTable(&shortImage, &size, flashType_), status::kOk);
  EXPECT_EQ(shortImage, before);
}

}  // namespace
}  // namespace zarvex
