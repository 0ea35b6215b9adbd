// The vendor unit of the first video input on the installed bench, bound as the camera open
// binds it, for the flash round trip, which drives the core's bulk transfers directly.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/link/ext_node.h"
#include "platform/capture.h"
#include "platform/services.h"

namespace zarvex::perf {

// Null when the camera cannot be opened or has no vendor unit.
inline std::unique_ptr<ExtDevice> BindFirstVendorUnit(uint8_t chipCode) {
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  std::shared_ptr<platform::CaptureFilter> filter;
  std::shared_ptr<platform::KsControl> control;
  std::shared_ptr<platform::KsTopology> topology;
  if (platform::GetServices().capture->EnumerateVideoInputs(&inputs) != 0 || inputs.empty() ||
      inputs[0]->BindFilter(&filter) != 0 || filter->QueryKsControl(&control) != 0 ||
      filter->QueryTopology(&topology) != 0)
    return nullptr;
  auto device = std::make_unique<ExtDevice>(control);
  if (device->BindXU(topology.get(), 2, 2) != 0) return nullptr;
  device->ChipCode = chipCode;
  return device;
}

}  // namespace zarvex::perf
