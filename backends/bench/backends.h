// The platform interfaces over the virtual bench, one factory per service.
#pragma once
#include <memory>

#include "platform/capture.h"
#include "platform/devtree.h"
#include "platform/notify.h"
#include "platform/usbhub.h"
#include "sim/bench.h"

namespace zarvex::platform::bench {

// Lists the bench's other capture devices first, then its present cameras in bench order.
std::unique_ptr<CaptureSystem> MakeCaptureSystem(sim::Bench* bench);
// Host controllers, hubs, the cameras' USB composite devices and their video interfaces.
std::unique_ptr<DeviceTree> MakeDeviceTree(sim::Bench* bench);
std::unique_ptr<UsbHubDriver> MakeUsbHubDriver(sim::Bench* bench);
std::unique_ptr<DeviceNotifier> MakeDeviceNotifier(sim::Bench* bench);

}  // namespace zarvex::platform::bench
