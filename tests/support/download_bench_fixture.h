// A family engine on a one-camera bench set up for downloads: the camera runs a given image
// from its flash, the flash part records its erases and programs, and the download is called
// as the camera's download calls it (the image in a buffer with 4096 bytes of 0xFF after it).
// Image builders for each family's own format, so one table can run over them all.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "support/engine_bench_fixture.h"
#include "support/image_builders.h"

namespace zarvex::test {

// One family of the download, the bench chip that it serves and an image its chip boots.
struct DownloadFamily {
  const char* family;
  const char* chip;
  Bytes (*image)(const Identity& id);
};

inline Bytes HeaderFamilyImage(const Identity& id) { return HeaderImage(0x17, id).Build(); }
inline Bytes WideHeaderImage(const Identity& id) { return HeaderImage(0x26, id).Build(); }
inline Bytes FixedRecordImage(const Identity& id) { return Plain6781Image(id, true).Build(); }
// An application without boot loader: code at 0 and its device descriptor.
inline Bytes ApplicationImage(const Identity& id) {
  ImageBuilder b(0x2000);
  return b.Put(0, {0x02, 0x10, 0x00}).Descriptor(0x1000, id.vid, id.pid, id.bcd).Build();
}
inline Bytes CodeAtZeroImage(const Identity& id) { return FamDImage('S', id, true).Build(); }
inline Bytes CodeOnlyImage(const Identity& id) { return FamHCodeOnlyImage(id, false).Build(); }

inline const DownloadFamily kDownloadFamilies[] = {
    {"CoreFamF", "5304", HeaderFamilyImage}, {"CoreFamG", "5309", HeaderFamilyImage},
    {"CoreFamE", "5308", HeaderFamilyImage}, {"CoreFamB", "5306", WideHeaderImage},
    {"CoreFamA", "5302", FixedRecordImage},  {"CoreFamAF", "5305", ApplicationImage},
    {"CoreFamD", "5307", CodeAtZeroImage},   {"CoreFamH", "5310", CodeOnlyImage},
};

inline const DownloadFamily& DownloadFamilyNamed(const std::string& name) {
  for (const DownloadFamily& f : kDownloadFamilies)
    if (name == f.family) return f;
  return kDownloadFamilies[0];
}

inline Identity OldIdentity() { return SampleIdentity(0x1D6B, 0x0101, 0x0100); }
inline Identity NewIdentity() { return SampleIdentity(0x1D6B, 0x0102, 0x0315); }

inline constexpr uint8_t kDownloadFlashType = 17;  // 128 KiB, command class 0

class DownloadBenchTest : public EngineBenchTest {
 protected:
  // The camera runs `running` (nothing when empty) from a flash of the given part.
  void StartCamera(const std::string& chip, const Bytes& running, const std::string& extra = "") {
    OpenEngine(CameraJson(chip, kDownloadFlashType, extra));
    SetFlash(0, running);
    PowerCycle();
  }
  // Binds the camera again, as the host finds it after it came back (or the bench reopened);
  // flash operations are recorded from here on.
  void Rebind() {
    ASSERT_EQ(binding_.Bind(*this), 0);
    binding_.ext->ChipCode = static_cast<uint8_t>(Bench().Config(0).chip.family);
    LogRequests();
    WithCamera([](sim::SimCamera& c) { c.Flash().RecordOperations(true); });
  }
  // Powers the camera off and on (the flash keeps what it holds) and binds it again.
  void PowerCycle() {
    Bench().Reconnect(0);
    Rebind();
  }

  Status Download(const Bytes& image, int reset = 0, int eraseAll = 0, const uint8_t* extra = nullptr,
                  uint8_t flashType = kDownloadFlashType) {
    buffer_ = image;
    buffer_.resize(image.size() + 4096, 0xFF);
    state_ = progress_ = 0;
    return Engine().Download_FW(buffer_.data(), static_cast<uint32_t>(image.size()), flashType, 0, 0, &state_,
                                &progress_, reset, eraseAll, nullptr, extra);
  }

  std::vector<sim::FlashOperation> Operations() {
    return WithCamera([](sim::SimCamera& c) { return c.Flash().Operations(); });
  }
  sim::RunState Running() {
    return WithCamera([](sim::SimCamera& c) { return c.Running().state; });
  }
  // What the camera reports as (vendor, product, release) on the bus now.
  std::vector<uint16_t> ReportedIdentity() {
    const sim::CameraConfig& c = Bench().Config(0);
    return {c.vid, c.pid, c.bcdDevice};
  }
  static std::vector<uint16_t> IdentityOf(const Identity& id) { return {id.vid, id.pid, id.bcd}; }
  uint32_t Block() {
    uint32_t block = 0;
    EXPECT_EQ(Engine().TransferBlock(&block), 0);
    return block;
  }

  Bytes buffer_;  // the image as the download left it (byte 2 and the flash-class byte patched)
  uint8_t state_ = 0, progress_ = 0;
};

// After the last erase of sector 0, programs reach the first transfer block only once every
// other program is done, and at least one does.
inline ::testing::AssertionResult FirstBlockWrittenLast(const std::vector<sim::FlashOperation>& ops, uint32_t block) {
  using Kind = sim::FlashOperation::Kind;
  auto erase0 = std::find_if(ops.rbegin(), ops.rend(), [](const sim::FlashOperation& op) {
    return op.kind == Kind::Erase && op.address == 0;
  });
  if (erase0 == ops.rend()) return ::testing::AssertionFailure() << "sector 0 never erased";
  size_t firstBlockPrograms = 0, others = 0;
  for (auto it = erase0.base(); it != ops.end(); ++it) {
    if (it->kind != Kind::Program) continue;
    if (it->address < block) {
      ++firstBlockPrograms;
    } else {
      if (firstBlockPrograms) return ::testing::AssertionFailure() << "program at 0x" << std::hex << it->address
                                                                   << " after the first block";
      ++others;
    }
  }
  if (!firstBlockPrograms) return ::testing::AssertionFailure() << "first block never written";
  return ::testing::AssertionSuccess() << others << " programs before the first block";
}

}  // namespace zarvex::test
