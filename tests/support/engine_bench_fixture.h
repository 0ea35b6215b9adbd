// A family engine (MyCoreExtBase) on a one-camera bench, of the family that serves the bench
// camera's chip, and readers of the sets of one control in the request log.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "camera/flash/my_core_ext_base.h"
#include "support/core_bench_fixture.h"

namespace zarvex::test {

class EngineBenchTest : public CoreBenchTest {
 protected:
  void OpenEngine(const std::string& camera) {
    OpenCamera(camera);
    engine_ = std::make_unique<MyCoreExtBase>(FamilyForChip(binding_.ext->ChipCode), context_.Device());
  }
  MyCoreExtBase& Engine() { return *engine_; }

  std::unique_ptr<MyCoreExtBase> engine_;
};

// The 4-byte little-endian values set on a control, in order.
inline std::vector<uint32_t> AddressesSet(const std::vector<sim::RequestRecord>& log, uint32_t selector) {
  std::vector<uint32_t> values;
  for (const sim::RequestRecord& r : log)
    if (r.selector == selector && r.direction == sim::Direction::Set && r.payload.size() == 4)
      values.push_back(r.payload[0] | r.payload[1] << 8 | r.payload[2] << 16 | static_cast<uint32_t>(r.payload[3]) << 24);
  return values;
}

inline size_t CountRequests(const std::vector<sim::RequestRecord>& log, uint32_t selector, sim::Direction direction) {
  size_t n = 0;
  for (const sim::RequestRecord& r : log) n += r.selector == selector && r.direction == direction;
  return n;
}

}  // namespace zarvex::test
