// The camera's download before the family procedure: the refusals that write nothing, the
// code-slot chip's decisions from its first sector and the image's type with its Ext boot code
// update, the older chips' preparations, and the 5306's retries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/camera_bench_fixture.h"
#include "support/core_bench_fixture.h"
#include "support/image_builders.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

using test::Writes;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFlashType = 17;
constexpr size_t kExtEnd = 0x3000;  // slot 0's address in the built prefixes

// The camera's first sectors as the code-slot chip may hold them, and images of each type.
Bytes PlainCode() { return test::FamHCodeOnlyImage(test::SampleIdentity(), true).Build(); }
Bytes SecureCode() { return test::FamHCodeOnlyImage(test::SampleIdentity(), true, 0).Build(); }
Bytes ExtOnly(uint32_t extVersion = 0x105) {
  test::ImageBuilder b(kExtEnd, 0xFF);
  test::FamHPrefix(b, 0xFF, 1);
  b.Be32(2, extVersion);
  for (size_t i = 0x100; i < kExtEnd; ++i) b.Byte(i, static_cast<uint8_t>(i * 13 + extVersion));
  return b.Build();
}
// A prefix whose current slot is `current`; the slot holds code when withCode.
Bytes ExtSecure(uint8_t current, bool withCode, uint32_t extVersion = 0x105) {
  test::ImageBuilder b = test::FamHPrefixedImage(test::SampleIdentity(), current);
  b.Be32(2, extVersion);
  if (!withCode) b.Put(0x3100, {0xFF, 0xFF});
  return b.Build();
}

class DownloadPolicyTest : public test::CameraBenchTest {
 protected:
  // A camera whose flash starts with `flash`, running what it holds.
  void OpenWithFlash(const std::string& camera, const Bytes& flash) {
    OpenBench(test::OneCameraBench(camera));
    SetFlash(0, flash);
    Bench().Reconnect(0);
    OpenListed();
  }
  Status Download(const Bytes& image, int reset = 0, uint8_t* state = nullptr, uint8_t* progress = nullptr) {
    return cam_->Download_FW(image.data(), image.size(), kFlashType, 0, 0, state, progress, reset, 0, nullptr, nullptr);
  }
  // The writes of the mode register and of its arming register.
  Writes ModeWrites() {
    Writes all = RegisterWrites(), mode;
    std::copy_if(all.begin(), all.end(), std::back_inserter(mode),
                 [](const auto& w) { return w.first == 0x20D8 || w.first == 0x6001; });
    return mode;
  }
  size_t Invocations() { return log_.Count("[BMK] ===== INVOKE FUNCTION : Download_FW =====\n"); }
  uint64_t FlashChanges() {
    return WithCamera([](sim::SimCamera& c) {
      return c.RequestCount(13, sim::Direction::Set) + c.RequestCount(15, sim::Direction::Set) +
             c.RequestCount(22, sim::Direction::Set);
    });
  }
};

const Writes kArmed5A = {{0x6001, 1}, {0x20D8, 0x5A}};
const Writes kArmed78 = {{0x6001, 1}, {0x20D8, 0x78}};
Writes Then(Writes a, const Writes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
const Writes kBeforeDownload = {{0x6001, 1}};

TEST_F(DownloadPolicyTest, CodeSlotChipDecidesFromItsFirstSectorAndTheImageType) {
  struct Case {
    const char* what;
    Bytes flash;
    Bytes image;
    Writes modeWrites;    // the first mode writes, in order
    bool downloads;       // the family procedure is called
    Status result;        // checked when the family procedure is not called
    const char* line;
  };
  const Case cases[] = {
      {"secure code refuses plain code", SecureCode(), PlainCode(), {}, false, hr::kNoInterface,
       "Cannot write nonsecure FW to secure project.\r\n"},
      {"Ext secure refuses plain code", ExtSecure(0, true), PlainCode(), {}, false, hr::kNoInterface,
       "Cannot write nonsecure FW to secure project.\r\n"},
      {"plain camera refuses secure code", Bytes(0x1000, 0xFF), SecureCode(), {}, false, hr::kNoInterface,
       "Cannot write secure FW to non-secure project.\r\n"},
      {"a current slot without code is Ext only: plain code goes under the Ext code", ExtSecure(0, false), PlainCode(),
       Then(kArmed78, kBeforeDownload), true, 0, "preSig not found, device code Ext only\r\n"},
      {"secure code takes secure code under its Ext code", SecureCode(), SecureCode(), Then(kArmed78, kBeforeDownload),
       true, 0, "Set 0x78 to Ext.\r\n"},
      {"newer Ext code is written, then the code under it", ExtSecure(0, true), ExtSecure(0, true, 0x106),
       Then(Then(kArmed5A, kArmed78), kBeforeDownload), true, 0, "Write prefix and ext 0 ~ 0x3000\r\n"},
      {"Ext code alone ends after its update", ExtOnly(), ExtOnly(0x106), kArmed5A, false, 0,
       "Write prefix and ext 0 ~ 0x3000\r\n"},
      {"plain camera, plain code: ROM", Bytes(0x1000, 0xFF), PlainCode(), Then(kArmed5A, kBeforeDownload), true, 0,
       "Device is normal mode, set 0x5A\r\n"},
      {"plain camera, Ext code alone: downloaded whole", PlainCode(), ExtOnly(), Then(kArmed5A, kBeforeDownload), true, 0,
       "Device is normal mode, set 0x5A\r\n"},
      {"plain camera, prefixed image: prefix and Ext code first", PlainCode(), ExtSecure(0, true),
       Then(Then(kArmed5A, kArmed78), kBeforeDownload), true, 0, "Write prefix + ext to sector 0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWithFlash(test::CameraJson("5310", kFlashType), c.flash);
    const Bytes before = Flash(0, 0x4000);
    const Status result = Download(c.image);
    EXPECT_TRUE(log_.Logged(c.line));
    EXPECT_EQ(Invocations(), c.downloads ? 1u : 0u);
    EXPECT_FALSE(log_.Logged("Re-enum device"));  // no SleepMSEnum: the switches stay in place
    const Writes writes = ModeWrites();
    if (c.downloads) {
      ASSERT_GE(writes.size(), c.modeWrites.size());
      EXPECT_EQ(Writes(writes.begin(), writes.begin() + static_cast<long>(c.modeWrites.size())), c.modeWrites);
    } else {
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(writes, c.modeWrites);
    }
    if (c.result == hr::kNoInterface) {
      EXPECT_TRUE(log_.HasLine("[ERR] you cannot pass\r\n"));
      EXPECT_EQ(FlashChanges(), 0u);
      EXPECT_EQ(Flash(0, 0x4000), before);
    }
  }
}

// The Ext update keeps the camera's prefix (its slots and current code), takes the image's Ext
// version and Ext code, and writes nothing past the Ext code.
TEST_F(DownloadPolicyTest, ExtUpdateKeepsTheCamerasPrefix) {
  const Bytes camera = ExtSecure(1, true), image = ExtOnly(0x106);
  OpenWithFlash(test::CameraJson("5310", kFlashType), camera);
  ASSERT_EQ(Download(image), 0);
  const Bytes flash = Flash(0, 0x4000);
  Bytes expected(camera.begin(), camera.begin() + 0x4000);
  std::copy(image.begin() + 2, image.begin() + 6, expected.begin() + 2);
  std::copy(image.begin() + 100, image.begin() + kExtEnd, expected.begin() + 100);
  EXPECT_EQ(flash, expected);
}

TEST_F(DownloadPolicyTest, ExtCodeIsRewrittenOnlyWhenNewerOrForced) {
  struct Case {
    const char* what;
    const char* settings;
    uint32_t imageExt;
    bool written;
    bool restartsExt;
    const char* line;
  };
  const Case cases[] = {
      {"equal versions are not newer", "", 0x105, false, false, "Skip downgrade EXT\r\n"},
      {"older is skipped", "", 0x104, false, false, "Skip update Ext\r\n"},
      {"FreeExt forces an equal one", "[DEBUG]\r\nFreeExt=1\r\n", 0x105, true, false, "Free Ext mode, always update Ext\r\n"},
      {"BurnExtSkipA5 starts the new Ext code", "[DEBUG]\r\nBurnExtSkipA5=1\r\n", 0x106, true, true, "Set 0xA5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    OpenWithFlash(test::CameraJson("5310", kFlashType), ExtOnly());
    const std::string path = Location().devicePath;
    const Bytes image = ExtOnly(c.imageExt);
    EXPECT_EQ(Download(image), 0);
    EXPECT_TRUE(log_.Logged(c.line));
    if (c.written) {
      EXPECT_EQ(Flash(0, kExtEnd), image);
    }
    EXPECT_EQ(FlashChanges() != 0, c.written);
    ASSERT_NE(cam_->hand, nullptr);
    // Started with 0xA5, the chip leaves the bus and is found again on its port.
    EXPECT_EQ(Location().devicePath != path, c.restartsExt);
    if (c.restartsExt) {
      EXPECT_TRUE(log_.HasLine("[DBG] Re-enum device\r\n"));
      EXPECT_EQ(Running(), sim::RunState::ExtCode) << sim::RunStateName(Running());
    }
  }
}

TEST_F(DownloadPolicyTest, SleepMSEnumFindsTheCameraAgainAfterTheSwitch) {
  Settings("[DEBUG]\r\nSleepMSEnum=1500\r\n");
  OpenWithFlash(test::CameraJson("5310", kFlashType), ExtOnly());
  const uint64_t slept = Slept();
  EXPECT_EQ(Download(ExtOnly(0x106)), 0);
  EXPECT_TRUE(log_.HasLine("[DBG] Re-enum device\r\n"));
  EXPECT_GE(Slept() - slept, 500u + 1500u + 300u);
  EXPECT_EQ(Flash(0, kExtEnd), ExtOnly(0x106));
}

// Obvious faults the policy refuses or reads safely.
TEST_F(DownloadPolicyTest, BrokenPrefixesAreNotFollowed) {
  // An Ext code that would end past the buffer the update is built in: nothing is written.
  {
    OpenWithFlash(test::CameraJson("5310", kFlashType), ExtOnly());
    Bytes image = ExtOnly(0x106);
    image[16] = 0x00, image[17] = 0x00, image[18] = 0x50, image[19] = 0x00;  // slot 0 at 0x5000
    EXPECT_EQ(Download(image), hr::kUnexpected);
    EXPECT_EQ(FlashChanges(), 0u);
    EXPECT_EQ(ModeWrites(), Writes{});
  }
  // A current slot beyond the two the prefix holds names no code: Ext only, so plain code
  // is taken under the Ext code instead of refused on a read past the prefix.
  {
    Bytes camera = ExtSecure(0, true);
    camera[6] = 3, camera[7] = 2;
    OpenWithFlash(test::CameraJson("5310", kFlashType), camera);
    Download(PlainCode());
    EXPECT_TRUE(log_.HasLine("[DBG] preSig not found, device code Ext only\r\n"));
    EXPECT_FALSE(log_.Logged("Dump codeCurr address"));
    EXPECT_EQ(Invocations(), 1u);
  }
}

// The preparations write before the family procedure does (the 5306's reset to ROM erases
// sector 0, the Ext update rewrites the first sectors): the size guard comes first.
TEST_F(DownloadPolicyTest, AnImageLargerThanTheFlashIsRefusedBeforeAnyWrite) {
  Bytes ext = ExtOnly(0x106);
  ext.resize(0x10001, 0xFF);
  for (const auto& [chip, image] : {std::pair<std::string, Bytes>{"5310", ext}, {"5306", test::PatternImage(0x10001, 6)}}) {
    SCOPED_TRACE(chip);
    OpenWithFlash(test::CameraJson(chip, 1), ExtOnly());  // a 64 KB part
    EXPECT_EQ(cam_->Download_FW(image.data(), image.size(), 1, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr),
              hr::kInvalidArg);
    EXPECT_EQ(FlashChanges(), 0u);
    EXPECT_EQ(ModeWrites(), Writes{});
  }
}

TEST_F(DownloadPolicyTest, AnEnvelopedImageIsAnUnknownTypeOnTheCodeSlotChip) {
  OpenWithFlash(test::CameraJson("5310", kFlashType), SecureCode());
  const Bytes plain = SecureCode();
  size_t size = plain.size();
  Bytes enveloped;
  ASSERT_EQ(FWEncryption(plain.data(), &size, &enveloped), 0);
  enveloped.resize(size);
  EXPECT_EQ(Download(enveloped), hr::kUnexpected);
  EXPECT_TRUE(log_.HasLine("[ERR] Unknown FW type\n"));
  EXPECT_EQ(FlashChanges(), 0u);
}

TEST_F(DownloadPolicyTest, WriteProtectedCameraIsRefusedWithNothingWritten) {
  Open(test::CameraJson("5304", R"({"part": 17, "writeProtect": "low"})", R"(, "firmwareTags": ["FWPO"])"));
  uint8_t state = 0xEE, progress = 0xEE;
  EXPECT_EQ(Download(test::PatternImage(0x2000, 1), 1, &state, &progress), hr::kFail);
  EXPECT_TRUE(log_.HasLine("[ERR] Device is protected\r\n"));
  EXPECT_EQ(FlashChanges(), 0u);
  EXPECT_EQ(RegisterWrites(), Writes{});
  EXPECT_EQ(state, 0xEE);
  EXPECT_EQ(progress, 0xEE);
}

// The code-bank chip: the operator's override, plain code over plain code, and the PRO block
// of the running bank against the image's.
TEST_F(DownloadPolicyTest, CodeBankChipChoosesItsModeOrRefuses) {
  // The running code's flash: plain code at 0 ("CY"), or a bank chosen through the prefix at
  // 0x7000 (at 0x8000, or at 0x1000), with its PRO block at 0x6000.
  auto flash = [](uint16_t bank, uint8_t pro) {
    Bytes f(0x10000, 0xFF);
    if (bank == 0) {
      f[0x100] = 'C', f[0x101] = 'Y';
    } else {
      f[0x7000] = 'C', f[0x7001] = 'Y';
      f[0x7066] = static_cast<uint8_t>(bank >> 8), f[0x7067] = static_cast<uint8_t>(bank);
      f[bank + 0x100] = 'D', f[bank + 0x101] = 'Z';
    }
    f[0x6000] = 'P', f[0x6001] = 'R', f[0x6002] = 'O', f[0x6003] = pro;
    return f;
  };
  // An image with both banks' marks and PRO version 5.
  Bytes banks = test::FamDImage('V', test::SampleIdentity(), false).Build();
  banks[0x100] = 'C', banks[0x101] = 'Y', banks[0x8100] = 'D', banks[0x8101] = 'Z';
  banks[0x6003] = 5;
  const Bytes dz = test::FamDImage('U', test::SampleIdentity(), false).Build();
  const std::string memoryFails = R"(, "faults": [{"selector": 27, "direction": "get", "times": 100, "status": "fail"}])";
  struct Case {
    const char* what;
    Bytes flash;
    Bytes image;
    bool shiftCtrl;
    std::string extra;
    Writes modeWrites;
    Status refusal;  // 0: the family procedure follows
    const char* line;
  };
  const Case cases[] = {
      {"plain code refuses a DZ image", flash(0, 5), dz, false, "", {}, hr::kNoInterface,
       "Cannot download binary to current device\n"},
      {"Shift+Ctrl: ROM whatever runs", flash(0, 5), dz, true, "", {{0x20D8, 0x5A}}, 0, "RE-ENUM\r\n"},
      {"bank B 0x85 refuses PRO 5 as a downgrade", flash(0x8000, 5), banks, false, "", {}, hr::kUnexpected,
       "Cannot downgrades to this version"},
      {"equal PRO keeps the bank: 0x20DA <- 0x78", flash(0x1000, 5), banks, false, "", {{0x20DA, 0x78}}, 0, "C5\r\n"},
      {"PRO read in order from flash when the memory read fails", flash(0x1000, 5), banks, false, memoryFails,
       {{0x20DA, 0x78}}, 0, "C5\r\n"},
      {"newer PRO: ROM", flash(0x1000, 4), banks, false, "", {{0x20D8, 0x5A}}, 0, "C5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetKeyStateProvider([&] { return c.shiftCtrl; });
    OpenWithFlash(test::CameraJson("5307", kFlashType, c.extra), c.flash);
    uint8_t state = 0, progress = 0;
    const Status result = Download(c.image, 0, &state, &progress);
    EXPECT_TRUE(log_.Logged(c.line));
    Writes mode = RegisterWrites();
    std::erase_if(mode, [](const auto& w) { return w.first != 0x20D8 && w.first != 0x20DA; });
    if (c.refusal != 0) {
      EXPECT_EQ(result, c.refusal);
      EXPECT_EQ(state, 27);
      EXPECT_EQ(progress, 100);
      EXPECT_EQ(mode, Writes{});
      EXPECT_EQ(FlashChanges(), 0u);
      EXPECT_EQ(Invocations(), 0u);
    } else {
      ASSERT_GE(mode.size(), c.modeWrites.size());
      EXPECT_EQ(Writes(mode.begin(), mode.begin() + static_cast<long>(c.modeWrites.size())), c.modeWrites);
      EXPECT_EQ(Invocations(), 1u);
    }
  }
}

TEST_F(DownloadPolicyTest, A5304RunningItsRomIsNotReset) {
  Open(test::CameraJson("5304", kFlashType, R"(, "vid": "0x3C71", "pid": "0x0B04")"));
  WithCamera([](sim::SimCamera& c) { c.SetRegister(0x2501, 1); });  // back on after the open cleared it
  const std::string path = Location().devicePath;
  Download(test::PatternImage(0x2000, 2));
  EXPECT_TRUE(log_.HasLine("[DBG] Disable LPML1\r\n"));
  const Writes writes = RegisterWrites();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front(), (std::pair<uint16_t, uint8_t>(0x2501, 0)));
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const auto& w) { return w.first == 0x2034; }), 0);
  ASSERT_NE(cam_->hand, nullptr);
  EXPECT_EQ(Location().devicePath, path);
  EXPECT_EQ(Invocations(), 1u);
}

TEST_F(DownloadPolicyTest, A5306DownloadIsRetriedFourTimes) {
  // Every erase after the reset to ROM's own fails.
  const std::string failing = R"(, "faults": [{"selector": 13, "direction": "set", "nth": 2, "times": 1000, "status": "fail"}])";
  for (int reset : {0, 1}) {
    SCOPED_TRACE(reset);
    Open(test::CameraJson("5306", kFlashType, failing));
    const uint64_t slept = Slept();
    EXPECT_NE(Download(test::PatternImage(0x2000, 3), reset), 0);
    EXPECT_EQ(Invocations(), 5u);
    EXPECT_EQ(log_.Count("[ERR]  !!! Download FAIL, retry !!! \r\n"), 4u);
    // With reset, each retry first finds the camera again on its port.
    ASSERT_NE(cam_->hand, nullptr);
    EXPECT_EQ(Slept() - slept >= 4 * 2000u, reset == 1);
  }
}

TEST_F(DownloadPolicyTest, ImagesWithABootLoaderAreNotTakenYet) {
  struct Case {
    const char* what;
    Bytes image;
    bool refused;
  };
  test::ImageBuilder withLoader(0x4000, 0xFF);
  withLoader.BootLoaderDescriptor(0x400);
  test::ImageBuilder appAt0x2000(0x4000, 0xFF);
  appAt0x2000.Descriptor(0x3000, 0x1D6B, 0x0102, 0x0100);
  test::ImageBuilder plain(0x4000, 0xFF);
  plain.Descriptor(0x400, 0x1D6B, 0x0102, 0x0100).BootLoaderDescriptor(0x1000, 0xBEEE);
  const Case cases[] = {
      {"boot-loader descriptor in the first 0x2000 bytes", withLoader.Build(), true},
      {"a descriptor where the application starts", appAt0x2000.Build(), true},
      {"an application alone", plain.Build(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(test::CameraJson("5305", kFlashType));
    const Status result = Download(c.image);
    if (c.refused) {
      EXPECT_EQ(result, hr::kNotImplemented);
      EXPECT_EQ(FlashChanges(), 0u);
    }
    EXPECT_EQ(Invocations(), c.refused ? 0u : 1u);
  }
}

TEST_F(DownloadPolicyTest, MissingArgumentsAreRefusedAndNullOutputsNeverWritten) {
  Open(test::CameraJson("5308", kFlashType));
  EXPECT_EQ(cam_->Download_FW(nullptr, 0x1000, kFlashType, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr),
            hr::kInvalidArg);
  EXPECT_TRUE(log_.HasLine("[ERR] Parameter is NULL\r\n"));
  // Null state and progress all through a download: nothing crashes.
  Download(test::PatternImage(0x2000, 4), 1);
  EXPECT_EQ(Invocations(), 1u);
  cam_->Close();
  const Bytes image = test::PatternImage(0x1000, 5);
  EXPECT_EQ(Download(image), hr::kPointer);
}

}  // namespace
}  // namespace zarvex
