// A camera cut off the bus at every request of one download, for each family of the download
// procedure: plugged back in, it boots its old firmware (cut before anything was changed), its
// ROM, or the new firmware only when the cut came after the read-back had been compared, never
// firmware that was not verified. A second download, not cut, then brings up the new firmware.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/download_bench_fixture.h"

namespace zarvex::test {
namespace {

class DownloadPowerCutTest : public DownloadBenchTest {
 protected:
  // A camera running `running` again, with a fresh engine (nothing held from an earlier run).
  void Restore(const Bytes& flash) {
    WithCamera([&](sim::SimCamera& c) { c.Flash().Memory() = flash; });
    PowerCycle();
    engine_ = std::make_unique<MyCoreExtBase>(FamilyForChip(binding_.ext->ChipCode), context_.Device());
    ClearRequests();
  }
  void CutAtRequest(uint32_t n) {
    WithCamera([n](sim::SimCamera& c) {
      sim::FaultRule rule;
      rule.nth = n;
      rule.dropOff = true;
      c.AddFault(rule);
    });
  }
};

TEST_F(DownloadPowerCutTest, EveryCutLeavesOldFirmwareRomOrVerifiedNewFirmware) {
  for (const DownloadFamily& f : kDownloadFamilies) {
    SCOPED_TRACE(f.family);
    StartCamera(f.chip, f.image(OldIdentity()));
    const Bytes old = Flash();
    const Bytes image = f.image(NewIdentity());

    // The uncut download: its requests, and the one that writes the first block (the last
    // data set, after the compare).
    Restore(old);
    ASSERT_EQ(Download(image), 0);
    const std::vector<sim::RequestRecord> requests = TakeRequests();
    const Bytes written = Flash(0, buffer_.size() - 4096);
    uint32_t firstBlockWrite = 0;
    for (uint32_t i = 0; i < requests.size(); ++i)
      if (requests[i].selector == 15 && requests[i].direction == sim::Direction::Set) firstBlockWrite = i + 1;
    ASSERT_GT(firstBlockWrite, 0u);

    size_t romBoots = 0, oldBoots = 0, newBoots = 0;
    for (uint32_t cut = 1; cut <= requests.size(); ++cut) {
      SCOPED_TRACE("cut at request " + std::to_string(cut) + " of " + std::to_string(requests.size()));
      Restore(old);
      CutAtRequest(cut);
      ASSERT_EQ(Download(image), hr::kDeviceGone);
      PowerCycle();
      switch (Running()) {
        case sim::RunState::Rom: ++romBoots; break;
        case sim::RunState::Firmware:
          if (ReportedIdentity() == IdentityOf(OldIdentity())) {
            ++oldBoots;
            EXPECT_EQ(Flash(), old);  // nothing of it was touched yet
          } else {
            ++newBoots;
            EXPECT_EQ(ReportedIdentity(), IdentityOf(NewIdentity()));
            EXPECT_GT(cut, firstBlockWrite);
            EXPECT_EQ(Flash(0, written.size()), written);
          }
          break;
        default: ADD_FAILURE() << "runs " << sim::RunStateName(Running());
      }
      if (cut % 7 != 0 && cut != requests.size()) continue;  // the repair, for a spread of cuts
      engine_ = std::make_unique<MyCoreExtBase>(FamilyForChip(binding_.ext->ChipCode), context_.Device());
      ASSERT_EQ(Download(image, /*reset=*/1), 0);
      platform::Sleep(3000);
      Rebind();
      EXPECT_EQ(Running(), sim::RunState::Firmware);
      EXPECT_EQ(ReportedIdentity(), IdentityOf(NewIdentity()));
    }
    EXPECT_GT(oldBoots, 0u);
    EXPECT_GT(romBoots, 0u);
    // Only a family that reads its first block back has requests after writing it.
    EXPECT_EQ(newBoots, requests.size() - firstBlockWrite);
  }
}

}  // namespace
}  // namespace zarvex::test
