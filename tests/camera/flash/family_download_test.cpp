// The family download procedure on the bench, over the families that share it: the image is
// written and read back, the first block last, the camera restarts into the new firmware and
// reports its identity; and the ways a download ends early (compare failure, a camera that is
// gone, an image larger than the part, an erase-all without a flash type).
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

#include "camera/flash/image_fit.h"
#include "platform/os/keystate.h"
#include "support/download_bench_fixture.h"
#include "support/log_capture.h"

namespace zarvex::test {
namespace {

using Kind = sim::FlashOperation::Kind;

std::vector<int> g_callbacks;
void RecordCallback(int value) { g_callbacks.push_back(value); }

class FamilyDownloadTest : public DownloadBenchTest {
 protected:
  void TearDown() override { platform::SetKeyStateProvider(nullptr); }
  bool FirstBlockErased(uint32_t block) {
    const Bytes first = Flash(0, block);
    return std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0xFF; });
  }
  // Whether, since the last erase of sector 0, anything was programmed into the first block.
  bool FirstBlockProgrammedAfterItsErase(uint32_t block) {
    const std::vector<sim::FlashOperation> ops = Operations();
    bool erased = false, programmed = false;
    for (const sim::FlashOperation& op : ops) {
      if (op.kind == Kind::Erase && op.address == 0) erased = true, programmed = false;
      if (op.kind == Kind::Program && op.address < block && erased) programmed = true;
    }
    return programmed;
  }
  size_t RegisterWritesTo(uint16_t reg) { return BytesWrittenTo(TakeRequests(), reg).size(); }
};

// An image whose header boots on the header families, patterned after it, of `size` bytes.
Bytes SizedHeaderImage(size_t size) {
  Bytes image = PatternImage(size, 7);
  image[0] = 0x89, image[1] = 0x17;
  return image;
}

TEST_F(FamilyDownloadTest, EachFamilyWritesTheImageFirstBlockLastAndRestartsIntoIt) {
  for (const DownloadFamily& f : kDownloadFamilies) {
    SCOPED_TRACE(f.family);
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
    if (std::string(f.family) == "CoreFamH") continue;  // it writes a work copy (its own test below)
    const Bytes flash = Flash(0, buffer_.size() - 4096);
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), buffer_.begin()));
  }
}

// The loops run from the second block: an image of exactly one block writes and checks only
// the first; one byte more sends a whole second block, and only the byte below the size is
// compared (a flipped bit past it does not fail the download).
TEST_F(FamilyDownloadTest, OneBlockAndOneByteMoreOnBothBlockSizes) {
  for (const char* chip : {"5304", "5309"}) {
    StartCamera(chip, {});
    const uint32_t block = Block();
    SCOPED_TRACE(std::string(chip) + " block " + std::to_string(block));
    ASSERT_EQ(Download(SizedHeaderImage(block)), 0);
    for (const sim::FlashOperation& op : Operations())
      if (op.kind == Kind::Program) {
        EXPECT_LT(op.address, block);
      }
    EXPECT_EQ(Flash(0, block), Bytes(buffer_.begin(), buffer_.begin() + block));

    StartCamera(chip, {});
    WithCamera([&](sim::SimCamera& c) { c.Flash().AddBitFlip({block + 5, 0x01}); });
    ASSERT_EQ(Download(SizedHeaderImage(block + 1)), 0);
    EXPECT_TRUE(FirstBlockWrittenLast(Operations(), block));
    EXPECT_EQ(Flash(0, block + 1), Bytes(buffer_.begin(), buffer_.begin() + block + 1));
  }
}

TEST_F(FamilyDownloadTest, EraseAllWithoutAFlashTypeTouchesNothing) {
  for (const char* family : {"CoreFamF", "CoreFamB", "CoreFamAF"}) {
    SCOPED_TRACE(family);
    const DownloadFamily& f = DownloadFamilyNamed(family);
    StartCamera(f.chip, f.image(OldIdentity()));
    const Bytes before = Flash();
    Bytes image = f.image(NewIdentity());
    image.resize(image.size() + 4096, 0xFF);
    uint8_t state = 0, progress = 0;
    g_callbacks.clear();
    EXPECT_EQ(Engine().Download_FW(image.data(), static_cast<uint32_t>(image.size() - 4096), 0, 0, 0, &state, &progress,
                                   /*reset=*/1, /*eraseAll=*/1, &RecordCallback, nullptr),
              1);
    EXPECT_EQ(state, 27);
    EXPECT_EQ(progress, 100);
    EXPECT_EQ(g_callbacks, std::vector<int>{5});  // the start only
    EXPECT_TRUE(Operations().empty());
    platform::Sleep(3000);
    Rebind();
    EXPECT_EQ(WithCamera([](sim::SimCamera& c) { return c.Enumerations(); }), 0u);  // no restart
    EXPECT_EQ(Flash(), before);
  }
}

// A flipped bit in a later block fails the compare: the first block stays erased and is never
// written, so the restart finds no firmware.
TEST_F(FamilyDownloadTest, ACompareFailureLeavesTheFirstBlockErasedAndUnwritten) {
  for (const DownloadFamily& f : kDownloadFamilies) {
    SCOPED_TRACE(f.family);
    StartCamera(f.chip, f.image(OldIdentity()));
    const Bytes image = f.image(NewIdentity());
    const uint32_t block = Block();
    uint32_t at = block + 0x30;
    while (image[at] == 0) ++at;
    WithCamera([&](sim::SimCamera& c) { c.Flash().AddBitFlip({at, static_cast<uint8_t>(image[at] & -image[at])}); });
    LogCapture log;
    EXPECT_EQ(Download(image, /*reset=*/1), 1);
    EXPECT_TRUE(log.Logged("Compare fail."));
    EXPECT_EQ(state_, 25);
    EXPECT_EQ(progress_, 100);
    EXPECT_TRUE(FirstBlockErased(block));
    EXPECT_FALSE(FirstBlockProgrammedAfterItsErase(block));
    platform::Sleep(3000);
    Rebind();
    EXPECT_EQ(Running(), sim::RunState::Rom);
    EXPECT_NE(ReportedIdentity(), IdentityOf(NewIdentity()));
  }
}

// A restart the host causes that lands in the ROM and leaves the bus comes back as the ROM.
TEST_F(FamilyDownloadTest, ARejectedFirstBlockIsErasedAgainAndTheCameraComesBackAsItsRom) {
  StartCamera("5302", FixedRecordImage(OldIdentity()), R"(, "boot": {"romRestart": "re-enumerates"})");
  WithCamera([](sim::SimCamera& c) { c.Flash().AddBitFlip({2, 0x01}); });
  const uint32_t block = Block();
  LogCapture log;
  EXPECT_EQ(Download(FixedRecordImage(NewIdentity()), /*reset=*/1), 1);
  EXPECT_TRUE(log.Logged("Write 1K fail"));
  EXPECT_TRUE(FirstBlockErased(block));
  platform::Sleep(3000);
  Rebind();
  EXPECT_EQ(Running(), sim::RunState::Rom);
  EXPECT_EQ(ReportedIdentity(), (std::vector<uint16_t>{0x3C71, 0x0B02, 0x0100}));
}

// CoreFamF does not compare byte 2 of the first block (the flash-class byte); the others do.
TEST_F(FamilyDownloadTest, OnlyCoreFamFIgnoresByte2OfTheFirstBlock) {
  struct Case {
    const char* family;
    Status result;
  } const cases[] = {{"CoreFamF", 0}, {"CoreFamA", 1}, {"CoreFamG", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const DownloadFamily& f = DownloadFamilyNamed(c.family);
    StartCamera(f.chip, {});
    WithCamera([](sim::SimCamera& cam) { cam.Flash().AddBitFlip({2, 0x01}); });
    EXPECT_EQ(Download(f.image(NewIdentity())), c.result);
    EXPECT_EQ(FirstBlockErased(Block()), c.result != 0);
  }
}

// A camera that stops answering in the middle of the writes: no retries, and no closing
// restart, except the ROM latch that CoreFamG clears and CoreFamD's restart, which run anyway.
TEST_F(FamilyDownloadTest, ACameraGoneInTheMiddleEndsAtOnceWithoutTheClosingRestart) {
  struct Case {
    const char* family;
    size_t latchWrites, restartWrites, modeWrites;
  } const cases[] = {{"CoreFamF", 0, 0, 0}, {"CoreFamG", 1, 0, 0}, {"CoreFamB", 0, 0, 0},
                     {"CoreFamD", 0, 1, 0}, {"CoreFamH", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const DownloadFamily& f = DownloadFamilyNamed(c.family);
    StartCamera(f.chip, f.image(OldIdentity()),
                R"(, "faults": [{"selector": "XU_SF_DATA", "direction": "set", "nth": 1, "status": "device-gone"}])");
    ClearRequests();
    LogCapture log;
    EXPECT_EQ(Download(f.image(NewIdentity()), /*reset=*/1), hr::kDeviceGone);
    EXPECT_EQ(log.CountStarting("write"), 0u);
    EXPECT_FALSE(log.Logged("retry"));
    EXPECT_EQ(state_, 25);
    EXPECT_EQ(progress_, 100);
    const std::vector<sim::RequestRecord> requests = TakeRequests();
    EXPECT_EQ(BytesWrittenTo(requests, 0x2C0A).size(), c.latchWrites);
    EXPECT_EQ(BytesWrittenTo(requests, 0x2034).size(), c.restartWrites);
    EXPECT_EQ(BytesWrittenTo(requests, 0x20D8).size(), c.modeWrites);
  }
  // Dropped off the bus for good: every request after the cut answers 0x8007001F.
  StartCamera("5304", {}, R"(, "faults": [{"selector": "XU_SF_DATA", "direction": "set", "nth": 2, "dropOff": true}])");
  LogCapture log;
  EXPECT_EQ(Download(SizedHeaderImage(0x2000), /*reset=*/1), hr::kDeviceGone);
  EXPECT_FALSE(log.Logged("retry"));
}

// A block that fails is sent or read again up to three times; a passing retry keeps the
// download going, a third failed retry ends it with that status before the first block is written.
TEST_F(FamilyDownloadTest, AFailedBlockIsTriedThreeMoreTimes) {
  struct Case {
    const char* direction;
    int failures;
    Status result;
    const char* failing;  // the line of each retry names the block, as does the one of a retry that passed
    const char* passed;
  } const cases[] = {{"set", 3, 0, "write ", "retry write "},
                     {"get", 3, 0, "read sector ", "read write sector "},
                     {"set", 4, hr::kFail, "write ", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + " failing " + std::to_string(c.failures) + " times");
    StartCamera("5304", HeaderFamilyImage(OldIdentity()),
                std::string(R"(, "faults": [{"selector": "XU_SF_DATA", "direction": ")") + c.direction +
                    R"(", "nth": 2, "status": "fail", "times": )" + std::to_string(c.failures) + "}]");
    const uint32_t block = Block();
    const Bytes image = SizedHeaderImage(4 * block);
    LogCapture log;
    EXPECT_EQ(Download(image), c.result);
    const std::string second = std::to_string(2 * block);  // the second block sent or read
    EXPECT_EQ(log.CountStarting("[WRN] " + std::string(c.failing) + second + " fail, retry.."), 3u);
    if (c.passed) {
      EXPECT_TRUE(log.Logged(c.passed + second + " ok"));
      EXPECT_EQ(Flash(0, image.size()), Bytes(buffer_.begin(), buffer_.begin() + image.size()));
    } else {
      EXPECT_TRUE(FirstBlockErased(block));
      EXPECT_FALSE(log.Logged("Read back to check"));
    }
  }
}

// CoreFamE sets its clock register after the flash access is on, and flips 0x2C09 between 0 and
// 1 on models from 0x40 on; other values and older models are left alone.
TEST_F(FamilyDownloadTest, CoreFamESetsItsClockRegisters) {
  struct Case {
    uint8_t model, toggle;
    std::vector<uint8_t> toggleWrites;
  } const cases[] = {{0x40, 0, {1}}, {0x41, 1, {0}}, {0x40, 5, {}}, {0x3F, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.toggle));
    StartCamera("5308", HeaderFamilyImage(OldIdentity()));
    WithCamera([&](sim::SimCamera& cam) { cam.SetRegister(0x2051, c.model), cam.SetRegister(0x2C09, c.toggle); });
    ClearRequests();
    ASSERT_EQ(Download(HeaderFamilyImage(NewIdentity())), 0);
    const std::vector<sim::RequestRecord> requests = TakeRequests();
    EXPECT_EQ(BytesWrittenTo(requests, 0x2091), Bytes{0x54});
    EXPECT_EQ(BytesWrittenTo(requests, 0x2C09), c.toggleWrites);
  }
}

TEST_F(FamilyDownloadTest, AnImageLargerThanTheFlashIsRefusedBeforeAnythingIsErased) {
  StartCamera("5304", HeaderFamilyImage(OldIdentity()));
  EXPECT_EQ(CheckImageFitsFlash(Engine(), kDownloadFlashType, 0x20000), 0);
  EXPECT_EQ(CheckImageFitsFlash(Engine(), kDownloadFlashType, 0x20001), hr::kInvalidArg);
  EXPECT_EQ(CheckImageFitsFlash(Engine(), 33, 0x1000000), 0);  // no known size: nothing refused
  const Bytes before = Flash();
  EXPECT_EQ(Download(SizedHeaderImage(0x20001)), hr::kInvalidArg);
  EXPECT_TRUE(Operations().empty());
  EXPECT_EQ(Flash(), before);

  // CoreFamH checks the size its attribute record gives the work copy.
  StartCamera("5310", CodeOnlyImage(OldIdentity()));
  Bytes image = CodeOnlyImage(NewIdentity());
  image.resize(0x20000 - 10, 0x5A);
  EXPECT_EQ(Download(image), hr::kInvalidArg);
  EXPECT_TRUE(Operations().empty());
}

// A code image without an attribute record gets one: header fields filled in, the record after
// the image with the SHA-256 of its code; the caller's image stays as it was.
TEST_F(FamilyDownloadTest, CoreFamHAppendsTheAttributeRecord) {
  StartCamera("5310", CodeOnlyImage(OldIdentity()));
  const Bytes image = CodeOnlyImage(NewIdentity());  // code length 0x1800 of 0x2000 bytes
  ASSERT_EQ(Download(image), 0);
  EXPECT_EQ(Bytes(buffer_.begin(), buffer_.begin() + image.size()), image);
  const Bytes flash = Flash(0, 0x2000 + 50);
  auto be32 = [&](size_t at) { return uint32_t(flash[at]) << 24 | flash[at + 1] << 16 | flash[at + 2] << 8 | flash[at + 3]; };
  EXPECT_EQ(be32(0x124), 0x802006u);
  EXPECT_EQ(be32(0x12C), 0x1800u);
  EXPECT_EQ(be32(0x120), 0x2000u);
  EXPECT_EQ(Bytes(flash.begin() + 0x2000, flash.begin() + 0x2012),
            (Bytes{'P', 'R', 'E', 'F', 'I', 'X', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  Bytes digest(32);
  SHA256(flash.data(), 0x1800, digest.data());
  EXPECT_EQ(Bytes(flash.begin() + 0x2012, flash.end()), digest);
  EXPECT_EQ(Bytes(flash.begin() + 0x200, flash.begin() + 0x2000), Bytes(image.begin() + 0x200, image.end()));

  // An image that has its record is written as it is.
  StartCamera("5310", CodeOnlyImage(OldIdentity()));
  const Bytes recorded = FamHCodeOnlyImage(NewIdentity(), false, 0x00801806).Build();
  ASSERT_EQ(Download(recorded), 0);
  EXPECT_EQ(Flash(0, recorded.size()), recorded);
}

// What is not built answers 0x80004001 and erases nothing: the checksum download, CoreFamD on a
// chip running from a code slot, CoreFamH on a camera in a secure or Ext state (unless
// Shift+Ctrl skips the secure attempt). A camera of another format is refused by the attempt.
TEST_F(FamilyDownloadTest, PathsNotBuiltAnswerNotImplementedAndEraseNothing) {
  Bytes upperBank(0x10000, 0xFF);
  upperBank[0x7000] = 'C', upperBank[0x7001] = 'Y', upperBank[0x7066] = 0x80, upperBank[0x7067] = 0x00;
  upperBank[0x8100] = 'D', upperBank[0x8101] = 'Z';
  struct Case {
    const char* what;
    const char* chip;
    Bytes running, image;
    bool shiftCtrl;
    Status result;
  } const cases[] = {
      {"checksum download", "5303", {}, SizedHeaderImage(0x2000), false, hr::kNotImplemented},
      {"code slot", "5307", upperBank, CodeAtZeroImage(NewIdentity()), false, hr::kNotImplemented},
      {"secure camera", "5310", FamHPrefixedImage(OldIdentity(), 0).Build(), CodeOnlyImage(NewIdentity()), false,
       hr::kNotImplemented},
      {"other image format", "5310", CodeOnlyImage(OldIdentity()), SizedHeaderImage(0x2000), false, hr::kInvalidArg},
      {"Shift+Ctrl", "5310", FamHPrefixedImage(OldIdentity(), 0).Build(), CodeOnlyImage(NewIdentity()), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetKeyStateProvider([&] { return c.shiftCtrl; });
    StartCamera(c.chip, c.running);
    LogCapture log;
    EXPECT_EQ(Download(c.image), c.result);
    EXPECT_EQ(Operations().empty(), c.result != 0);
    EXPECT_EQ(log.Logged("Try secure mode download first"), std::string(c.chip) == "5310" && !c.shiftCtrl);
  }
}

// CoreFamD with extra 0x87: sector 7, which an image of 16 KiB does not cover, is read, erased
// and written back, so the camera keeps what it held there; after a failed download too.
TEST_F(FamilyDownloadTest, CoreFamDKeepsItsPrefixSector) {
  const uint8_t keep = 0x87;
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failed download" : "download");
    Bytes running = CodeAtZeroImage(OldIdentity());
    running.resize(0x8000, 0xFF);
    const Bytes prefix = PatternImage(0x1000, 3);
    std::copy(prefix.begin(), prefix.end(), running.begin() + 0x7000);
    StartCamera("5307", running);
    const Bytes image = CodeAtZeroImage(NewIdentity());
    if (failing) WithCamera([](sim::SimCamera& c) { c.Flash().AddBitFlip({0x1800, 0x01}); });
    LogCapture log;
    EXPECT_EQ(Download(image, 0, 0, &keep), failing ? 1 : 0);
    EXPECT_EQ(log.CountStarting("[INF] Tricky ok"), 1u);
    EXPECT_EQ(Flash(0x7000, 0x1000), prefix);
    const std::vector<sim::FlashOperation> ops = Operations();
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const sim::FlashOperation& op) {
      return op.kind == Kind::Erase && op.address == 0x7000;
    }));
  }
}

// A 32-byte-page part on the chips whose controller programs 64-byte units is written in the
// split layout block by block, or the pages keep only half of what was sent.
TEST_F(FamilyDownloadTest, TheOldestChipsWriteA32BytePagePartInTheSplitLayout) {
  constexpr uint8_t kPage32Part = 6;
  for (const char* chip : {"older-6x", "older-9x"}) {
    SCOPED_TRACE(chip);
    OpenEngine(CameraJson(chip, kPage32Part));
    PowerCycle();
    Bytes image(3 * 4096 + 100);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);
    ASSERT_EQ(Download(image, 0, 0, nullptr, kPage32Part), 0);
    EXPECT_EQ(Flash(0, static_cast<uint32_t>(image.size())), Bytes(buffer_.begin(), buffer_.begin() + image.size()));
  }
}

}  // namespace
}  // namespace zarvex::test
