// Video-capture enumeration and kernel-streaming controls over the virtual bench.
#pragma once
#include <memory>

#include "platform/capture.h"
#include "sim/bench.h"

namespace zarvex::platform::bench {

// Lists the bench's other capture devices first, then its present cameras in bench order.
std::unique_ptr<CaptureSystem> MakeCaptureSystem(sim::Bench* bench);

}  // namespace zarvex::platform::bench
