// Uevents of the video4linux subsystem through a libudev monitor, read on a thread of its own.
#pragma once
#include <functional>
#include <memory>

#include "backends/linux/kernel.h"

namespace zarvex::platform::linux_backend {

// Null when udev cannot be reached (no udev daemon in a container, for instance).
std::unique_ptr<UeventMonitor> StartUdevMonitor(std::function<void(const Uevent&)> onEvent);

}  // namespace zarvex::platform::linux_backend
