// The library's chip and flash code on bench cameras: a core bound to a bench camera as the
// camera open binds it, and readers of the camera's request log.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "camera/chip/core.h"
#include "camera/link/ext_node.h"
#include "camera/base/spi_chip_select.h"
#include "support/bench_fixture.h"

namespace zarvex::test {

// The library's binding of a listed video input, as the camera open does it: the filter's
// control and topology, an ExtDevice bound by its XU GUID, and a core whose device context
// uses it. No chip code is set: recognition does that.
struct CoreBinding {
  // Binds the index-th video input of the installed bench; the status of the XU binding.
  Status Bind(BenchRig& bench, size_t index = 0) {
    parts = bench.Filter(index);
    if (!parts.control) return status::kPointer;
    ext = std::make_unique<ExtDevice>(parts.control);
    context.Device().pExt = ext.get();
    return ext->BindXU(parts.topology.get(), 2, 2);
  }

  FilterParts parts;
  std::unique_ptr<ExtDevice> ext;
  core context;
};

// A one-camera bench whose camera is bound and taken as the chip recognition would pick for the
// bench's chip (its chip code and chip-select level), with its request log on.
class CoreBenchTest : public BenchTest {
 protected:
  // `camera` is the camera's JSON object.
  void OpenCamera(const std::string& camera) {
    OpenBench(OneCameraBench(camera));
    ASSERT_EQ(binding_.Bind(*this), 0);
    binding_.ext->ChipCode = static_cast<uint8_t>(Bench().Config(0).chip.family);
    SetSpiChipSelectLevel(Bench().Config(0).chip.chipSelectLevel);
    LogRequests();
  }
  // Flash access on, as the procedures that write blocks switch it before they do.
  void EnableIsp() {
    const uint8_t on = 1;
    ASSERT_EQ(binding_.ext->SetXU(9, 1, &on), 0);
  }

  CoreBinding binding_;
  core& context_ = binding_.context;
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
