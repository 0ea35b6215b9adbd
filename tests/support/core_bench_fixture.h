// One bench camera opened the way the camera open does it: the filter's control and topology,
// an ExtDevice bound by its XU GUID, and a core whose device context uses it. The chip code
// and the chip-select level are the ones recognition would pick for the bench's chip.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/chip/core.h"
#include "camera/link/ext_node.h"
#include "camera/base/spi_chip_select.h"
#include "sim/bench_fixture.h"

namespace zarvex::test {

class CoreBenchTest : public BenchTest {
 protected:
  // `camera` is the camera's JSON object.
  void OpenCamera(const std::string& camera) {
    OpenBench(OneCameraBench(camera));
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    ASSERT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
    ASSERT_FALSE(inputs.empty());
    ASSERT_EQ(inputs[0]->BindFilter(&filter_), 0);
    std::shared_ptr<platform::KsControl> control;
    ASSERT_EQ(filter_->QueryKsControl(&control), 0);
    ASSERT_EQ(filter_->QueryTopology(&topology_), 0);
    ext_ = std::make_unique<ExtDevice>(control);
    const Status bound = ext_->BindXU(topology_.get(), 2, 2);
    ASSERT_EQ(bound, 0);
    ext_->ChipCode = static_cast<uint8_t>(Bench().Config(0).chip.family);
    SetSpiChipSelectLevel(Bench().Config(0).chip.chipSelectLevel);
    context_.Device().pExt = ext_.get();
    Bench().WithCamera(0, [](sim::SimCamera& c) { c.EnableRequestLog(true); });
  }

  std::vector<sim::RequestRecord> TakeRequests() {
    return Bench().WithCamera(0, [](sim::SimCamera& c) {
      std::vector<sim::RequestRecord> log = c.RequestLog();
      c.ClearRequestLog();
      return log;
    });
  }
  void ClearRequests() { TakeRequests(); }
  // Flash access on, as the procedures that write blocks switch it before they do.
  void EnableIsp() {
    const uint8_t on = 1;
    ASSERT_EQ(ext_->SetXU(9, 1, &on), 0);
  }
  std::vector<uint8_t> Flash() { return Bench().FlashContents(0); }
  void SetFlash(uint32_t address, const std::vector<uint8_t>& bytes) {
    Bench().WithCamera(0, [&](sim::SimCamera& c) {
      std::copy(bytes.begin(), bytes.end(), c.Flash().Memory().begin() + address);
      return 0;
    });
  }

  std::shared_ptr<platform::CaptureFilter> filter_;
  std::shared_ptr<platform::KsTopology> topology_;
  std::unique_ptr<ExtDevice> ext_;
  core context_;
};

// The register writes (address, value) among the requests, in order.
inline std::vector<std::pair<uint16_t, uint8_t>> RegisterWrites(const std::vector<sim::RequestRecord>& log) {
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  uint16_t address = 0;
  for (const sim::RequestRecord& r : log) {
    if (r.direction != sim::Direction::Set) continue;
    if (r.selector == 2) address = static_cast<uint16_t>(r.payload[0] | (r.payload[1] << 8));
    if (r.selector == 3) writes.emplace_back(address, r.payload[0]);
  }
  return writes;
}

// The bytes written to one register, in order.
inline std::vector<uint8_t> BytesWrittenTo(const std::vector<sim::RequestRecord>& log, uint16_t reg) {
  std::vector<uint8_t> bytes;
  for (const auto& [address, value] : RegisterWrites(log))
    if (address == reg) bytes.push_back(value);
  return bytes;
}

// A deterministic image of `size` bytes that differs per seed.
inline std::vector<uint8_t> PatternImage(size_t size, uint32_t seed) {
  std::vector<uint8_t> image(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return image;
}

}  // namespace zarvex::test
