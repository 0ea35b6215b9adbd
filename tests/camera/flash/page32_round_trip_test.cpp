// 32-byte-page parts written through the range download on every bench chip: the oldest chips
// use the split layout, every other chip must upload the 32-byte program mode, or each 256-byte
// page program wraps inside its 32-byte page and keeps only its last 32 bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/flash/flash_command_set.h"
#include "sim/chip_presets.h"
#include "support/core_bench_fixture.h"

namespace zarvex::test {
namespace {

class Page32RoundTrip : public CoreBenchTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void TearDown() override { RestoreBuiltInFlashCommandSets(); }
};

TEST_P(Page32RoundTrip, ImageReadsBackOnEveryChip) {
  for (int flashType : {6, 61}) {
    OpenCamera(CameraJson(GetParam(), flashType));
    const uint32_t size = static_cast<uint32_t>(Flash().size());
    const auto type = static_cast<uint8_t>(flashType);
    const std::vector<uint8_t> image = PatternImage(size, 7);
    ASSERT_EQ(context_.BasicDownloadSF(image, type, 0, size, nullptr, nullptr, nullptr), 0) << flashType;
    EXPECT_TRUE(Flash() == image) << "type " << flashType << ": flash differs from the image";
    std::vector<uint8_t> back(size, 0x5A);
    ASSERT_EQ(context_.BasicUploadSF(back, type, 0, size, nullptr), 0);
    EXPECT_TRUE(back == image) << "type " << flashType << ": dump differs from the image";
  }
  // The image keeps the class the table gives type 6: stored images rely on it.
  EXPECT_EQ(core::GetFlashCommandClass(6), 0);
}

std::string PresetName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return "chip_" + name;
}

INSTANTIATE_TEST_SUITE_P(Presets, Page32RoundTrip, ::testing::ValuesIn(sim::ChipPresetNames()), PresetName);

}  // namespace
}  // namespace zarvex::test
