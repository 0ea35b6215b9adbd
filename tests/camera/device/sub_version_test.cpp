// The camera's firmware sub-version on the prefixed family: the running slot is found from the
// prefix in the first transfer block (after the family's entry line), and the word is read
// from that slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "camera/device/camera_finder.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"
#include "support/log_capture.h"
#include "zarvex/camera.h"

namespace zarvex {
namespace {

class SubVersionTest : public test::BenchTest {
 protected:
  void TearDown() override { ClearCameraFinderList(); }
  camera cam_;
  test::LogCapture log_;
};

TEST_F(SubVersionTest, PrefixedCameraReadsTheRunningSlotsWord) {
  OpenBench(test::OneCameraBench(test::CameraJson("5310", R"({"part": "GD25Q16C"})")));
  test::ImageBuilder prefix(0x100, 0xFF);
  test::FamHPrefix(prefix, 1, 1);  // slot 1 runs, at 0x20000
  SetFlash(0, prefix.Build());
  SetFlash(0x20092, {0x31, 0x05});
  ClearCameraFinderList();
  ASSERT_EQ(cam_.VantrelCam_Init_IC('e', 0), 0);
  log_.Restart();
  LogRequests();
  ClearRequests();

  uint8_t out[4] = {};
  ASSERT_EQ(cam_.GetSubVersion(out), status::kOk);
  EXPECT_EQ(out[0], 0x31);
  EXPECT_EQ(out[1], 0x05);

  // The prefix comes with one transfer block from address 0: a length query of the data
  // control, the address, one read of the data control.
  std::vector<std::pair<sim::Direction, uint32_t>> start;
  for (const sim::RequestRecord& r : TakeRequests()) {
    if (start.size() == 3) break;
    start.emplace_back(r.direction, r.selector);
  }
  const std::vector<std::pair<sim::Direction, uint32_t>> blockRead = {
      {sim::Direction::Length, 15}, {sim::Direction::Set, 14}, {sim::Direction::Get, 15}};
  EXPECT_EQ(start, blockRead);

  // The family's entry line comes before the slot is looked up.
  const auto& lines = log_.lines();
  const auto at = [&](const std::string& text) {
    return std::distance(lines.begin(), std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                           return l.find(text) != std::string::npos;
                         }));
  };
  ASSERT_LT(at("IN CoreFamH::GetSubVersion"), std::ssize(lines));
  EXPECT_LT(at("IN CoreFamH::GetSubVersion"), at("IN MyCoreExtBase::Read_Block"));
}

}  // namespace
}  // namespace zarvex
