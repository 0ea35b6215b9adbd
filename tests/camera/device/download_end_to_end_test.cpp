// The camera's download end to end on the bench, one camera of each chip family: the image
// (as loaded, and in its envelope where the family takes one) goes in, the camera restarts,
// and, found again on its port, it runs the image and enumerates with the image's identity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/camera_bench_fixture.h"
#include "support/image_builders.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFlashType = 17;

class DownloadEndToEndTest : public test::CameraBenchTest {};

Bytes Enveloped(const Bytes& image) {
  size_t size = image.size();
  Bytes out;
  EXPECT_EQ(FWEncryption(image.data(), &size, &out), 0);
  out.resize(size);
  return out;
}

// An application image of the boot-loader chip without a boot loader: its descriptor below
// 0x2000 and nothing where a boot loader's application would start.
Bytes ApplicationImage(const test::Identity& id) {
  test::ImageBuilder b(0x4000, 0xFF);
  b.Put(0, {0x02, 0x10});
  return b.Descriptor(0x400, id.vid, id.pid, id.bcd).Build();
}

TEST_F(DownloadEndToEndTest, EachFamilyRunsTheDownloadedImage) {
  const test::Identity id = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  struct Case {
    const char* chip;
    Bytes image;
    bool takesEnvelope;
  };
  const Case cases[] = {
      {"5304", test::HeaderImage(0x17, id).Build(), true},           // F: restarted into its ROM
      {"5304-m3", test::HeaderImage(0x17, id).Build(), true},        // F: only found again
      {"5309", test::HeaderImage(0x17, id).Build(), true},           // G
      {"5308", test::HeaderImage(0x17, id).Build(), true},           // E
      {"5306", test::HeaderImage(0x26, id).Build(), true},           // B
      {"5302", test::Plain6781Image(id, true).Build(), true},        // A
      {"5307", test::FamDImage('S', id, true).Build(), true},        // D
      {"5310", test::FamHCodeOnlyImage(id, false).Build(), false},   // H
      {"5305", ApplicationImage(id), true},                          // AF
  };
  for (const Case& c : cases) {
    for (bool enveloped : {false, true}) {
      if (enveloped && !c.takesEnvelope) continue;
      SCOPED_TRACE(std::string(c.chip) + (enveloped ? " enveloped" : " plain"));
      Open(test::CameraJson(c.chip, kFlashType));
      const DeviceLocation before = Location();
      const Bytes image = enveloped ? Enveloped(c.image) : c.image;
      uint8_t state = 0, progress = 0;
      EXPECT_EQ(cam_->Download_FW(image.data(), image.size(), kFlashType, 0, 0, &state, &progress, 1, 0, nullptr,
                                  nullptr),
                0);
      EXPECT_EQ(progress, 100);
      // The camera restarted into the image: found again on its port with the image's identity.
      platform::Sleep(3000);
      cam_ = std::make_unique<camera>();
      ASSERT_EQ(cam_->VantrelCam_Init_Hub_Port(before.hubId, before.port), 0);
      const DeviceLocation after = Location();
      EXPECT_EQ(after.VID, id.vid);
      EXPECT_EQ(after.PID, id.pid);
      EXPECT_EQ(after.REV, id.bcd);
      EXPECT_EQ(Running(), sim::RunState::Firmware) << sim::RunStateName(Running());
    }
  }
}

// An erase-all without a flash type is refused before the chips whose preparation erases the
// first sector (a switch into the ROM) have lost anything.
TEST_F(DownloadEndToEndTest, EraseAllWithoutAFlashTypeLeavesTheFlashAsItWas) {
  const test::Identity id = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  for (const char* chip : {"5304", "5306", "5308"}) {
    SCOPED_TRACE(chip);
    Open(test::CameraJson(chip, kFlashType));
    const auto flash = [this] { return WithCamera([](sim::SimCamera& c) { return c.Flash().Memory(); }); };
    const Bytes image = test::HeaderImage(0x17, id).Build();
    WithCamera([&](sim::SimCamera& c) { std::copy(image.begin(), image.end(), c.Flash().Memory().begin()); });
    const Bytes before = flash();
    uint8_t state = 0, progress = 0;
    EXPECT_EQ(cam_->Download_FW(image.data(), image.size(), 0, 0, 0, &state, &progress, 1, 1, nullptr, nullptr), 1);
    EXPECT_EQ(state, 27);
    EXPECT_EQ(progress, 100);
    EXPECT_TRUE(flash() == before);
  }
}

}  // namespace
}  // namespace zarvex
