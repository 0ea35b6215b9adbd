// Small shared steps of the camera opens and the camera count: reading a video input's
// device path, the "usb" test and the device checks of a bound filter.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "camera/link/ext_node.h"
#include "zarvex/status.h"
#include "platform/capture.h"

namespace zarvex {

// The video inputs of the system in its order. Status 648 when there is no capture service
// or the category cannot be enumerated or is empty (the system answers non-zero then).
Status ListVideoInputs(std::vector<std::shared_ptr<platform::VideoInputMoniker>>* inputs);

// "DevicePath" lower-cased and cut to 256 bytes, as the opens compare it.
Status ReadDevicePath(platform::VideoInputMoniker& moniker, std::string* path);
Status ReadFriendlyName(platform::VideoInputMoniker& moniker, std::string* name);

// A USB device's path carries "usb" at characters 4..6 (after a 4-character prefix such as
// "\\?\"); shorter paths never do.
bool IsUsbDevicePath(const std::string& path);

// The device checks of the opens: the driver type and the extension-unit control lengths
// (2 → 2, 3 → 1, then 10 and 15 → 1024, else 15 → 4096, else 23 → 4096). Non-zero when a
// requirement fails.
Status VerifyDevice(ExtDevice* pExt, platform::KsTopology* topology);

// Copies text into a fixed buffer, cut to fit with its terminator.
template <size_t N>
void CopyText(char (&out)[N], const std::string& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(out, n);
  out[n] = '\0';
}

}  // namespace zarvex
