// The platform interfaces over the Linux kernel (uvcvideo, sysfs, usbfs, udev), one factory
// per service, all reaching the kernel through one seam.
#pragma once
#include <memory>

#include "backends/linux/kernel.h"
#include "platform/capture.h"
#include "platform/devtree.h"
#include "platform/notify.h"
#include "platform/usbhub.h"

namespace zarvex::platform::linux_backend {

// Lists each video function once, in video-node order; extension-unit requests travel as
// UVCIOC_CTRL_QUERY on the function's capture node.
std::unique_ptr<CaptureSystem> MakeCaptureSystem(Kernel* kernel);
// Host controllers, hubs, USB devices and the video interfaces, read from sysfs when asked.
std::unique_ptr<DeviceTree> MakeDeviceTree(Kernel* kernel);
std::unique_ptr<UsbHubDriver> MakeUsbHubDriver(Kernel* kernel);
std::unique_ptr<DeviceNotifier> MakeDeviceNotifier(Kernel* kernel);

}  // namespace zarvex::platform::linux_backend
