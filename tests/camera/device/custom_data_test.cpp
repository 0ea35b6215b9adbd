// A camera's custom data and the module serial number in it, found the way each family keeps
// it: at header word 0, after the code-bank family's code, from the prefixed family's code
// header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/device/camera_finder.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

using test::Bytes;
using test::ImageBuilder;

// The SN record: length byte (characters + 1) x 2 twice, type 3, UTF-16LE text.
Bytes SNRecord(const std::string& text) {
  ImageBuilder b(4 + 2 * text.size());
  const auto length = uint8_t(2 + 2 * text.size());
  b.Put(0, {0x00, length, length, 0x03}).Utf16(4, text);
  return b.Build();
}

class CustomDataTest : public test::BenchTest {
 protected:
  void TearDown() override { ClearCameraFinderList(); }
  // Opens the bench's one camera after laying its flash out.
  void Open(const char* chip, const std::vector<std::pair<uint32_t, Bytes>>& flash) {
    OpenBench(test::OneCameraBench(test::CameraJson(chip, R"({"part": "GD25Q16C"})")));
    for (const auto& [at, bytes] : flash) SetFlash(at, bytes);
    ClearCameraFinderList();
    ASSERT_EQ(cam_.VantrelCam_Init_IC('e', 0), 0);
  }
  camera cam_;
};

TEST_F(CustomDataTest, SNOfEachFamilyLayout) {
  ImageBuilder header(0x100, 0xFF);
  header.Put(0, {0x89, 0x17}).Be16(4, 0x40).Be16(0x40 + 2 * 17, 0x3000);  // header word 0
  ImageBuilder codeHeader(0x200, 0xFF);
  codeHeader.Put(9, {0xFF, 0xFF, 0x01}).Put(0x100, {0x95, 0x27}).Be32(0x128, 0x00005000);
  const std::string longest(126, 'L');
  const struct {
    const char* chip;
    std::vector<std::pair<uint32_t, Bytes>> flash;
    std::string sn;
  } cases[] = {
      {"5304", {{0, header.Build()}, {0x3300, SNRecord("SN-5304")}}, "SN-5304"},
      {"5309", {{0, header.Build()}, {0x3300, SNRecord(longest)}}, longest},
      {"5307", {{0x2000, {'K', 'R', 'I', 'V'}}, {0x2300, SNRecord("\xC4-5307")}}, "\xC4-5307"},
      {"5310", {{0, codeHeader.Build()}, {0x5000, {'K', 'R', 'I', 'V'}}, {0x5300, SNRecord("SN-5310")}}, "SN-5310"},
  };
  for (const auto& c : cases) {
    Open(c.chip, c.flash);
    char text[160] = "stale";
    EXPECT_EQ(cam_.GetSNString(text, sizeof text), status::kOk) << c.chip;
    EXPECT_EQ(std::string(text), c.sn) << c.chip;
    cam_.Close();
  }
}

TEST_F(CustomDataTest, NoSNDamagedRecordAndNoCustomData) {
  ImageBuilder header(0x100, 0xFF);
  header.Put(0, {0x89, 0x17}).Be16(4, 0x40).Be16(0x40 + 2 * 17, 0x3000);
  char text[32] = "untouched";

  Open("5304", {{0, header.Build()}, {0x3300, {0x00, 0x00, 0x00}}});
  EXPECT_EQ(cam_.GetSNString(text, sizeof text), status::kOk);
  EXPECT_STREQ(text, "untouched");
  cam_.Close();

  Open("5304", {{0, header.Build()}});  // erased record: length 0xFF
  EXPECT_EQ(cam_.GetSNString(text, sizeof text), status::kNothingToDo);
  cam_.Close();

  Open("5304", {});  // no header: no custom data
  EXPECT_EQ(cam_.GetSNString(text, sizeof text), status::kNotImplemented);
  cam_.Close();

  Open("5307", {});  // no marker where the custom sector should be
  EXPECT_EQ(cam_.GetSNString(text, sizeof text), status::kNotImplemented);
  EXPECT_EQ(cam_.GetSNString(nullptr, 4), status::kInvalidArg);
}

}  // namespace
}  // namespace zarvex
