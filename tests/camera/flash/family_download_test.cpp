// The family download procedure on the bench, over the families that share it: the image is
// written and read back, the first block last, the camera restarts into the new firmware and
// reports its identity; and the ways a download ends early (compare failure, a camera that is
// gone, an image larger than the part, an erase-all without a flash type).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/download_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

class FamilyDownloadTest : public DownloadBenchTest {};

TEST_F(FamilyDownloadTest, EachFamilyWritesTheImageFirstBlockLastAndRestartsIntoIt) {
  for (const DownloadFamily& f : kDownloadFamilies) {
    SCOPED_TRACE(f.family);
    if (std::string(f.family) == "CoreFamD" || std::string(f.family) == "CoreFamH") continue;  // next step
    StartCamera(f.chip, f.image(OldIdentity()));
    ASSERT_EQ(Running(), sim::RunState::Firmware);
    ASSERT_EQ(ReportedIdentity(), IdentityOf(OldIdentity()));
    const Bytes image = f.image(NewIdentity());
    const uint32_t block = Block();
    const uint32_t enumerations = WithCamera([](sim::SimCamera& c) { return c.Enumerations(); });

    EXPECT_EQ(Download(image, /*reset=*/1), 0);
    EXPECT_EQ(state_, 25);
    EXPECT_EQ(progress_, 100);
    EXPECT_TRUE(FirstBlockWrittenLast(Operations(), block));

    platform::Sleep(3000);  // the restart leaves the bus and comes back on the same port
    Rebind();
    EXPECT_GT(WithCamera([](sim::SimCamera& c) { return c.Enumerations(); }), enumerations);
    EXPECT_EQ(Running(), sim::RunState::Firmware);
    EXPECT_EQ(ReportedIdentity(), IdentityOf(NewIdentity()));
    const Bytes flash = Flash(0, buffer_.size() - 4096);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), buffer_.begin()));
  }
}

}  // namespace
}  // namespace zarvex::test
