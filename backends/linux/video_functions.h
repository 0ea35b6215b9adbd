// The capture devices the system offers, as the capture, device-tree and notification
// services see them: one entry per video function (uvcvideo's metadata nodes and a
// function's further capture nodes are left out), with its identity texts.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "backends/linux/kernel.h"
#include "backends/linux/sysfs_tree.h"

namespace zarvex::platform::linux_backend {

struct VideoFunction {
  VideoNode node;
  bool usb = false;
  // USB functions only:
  UsbDevice device;
  fs::path interfaceDir;  // the VideoControl interface the node hangs on
  uint8_t mi = 0;
  int port = 0;                      // on the hub
  int hubBus = 0, hubDevnum = 0;
  std::string instanceId;            // the interface's
  std::string devicePath;
};

// The function a node belongs to, from sysfs alone (no capture check).
std::optional<VideoFunction> DescribeNode(const Kernel& kernel, const VideoNode& node);

// Whether the node captures video, asked with VIDIOC_QUERYCAP. Unknown when the node cannot
// be opened (no permission yet).
enum class NodeKind { kCapture, kOther, kUnknown };
NodeKind QueryNodeKind(Kernel& kernel, const std::string& devNode);

// Every video function in node order: per VideoControl interface the first capture node, or,
// when no node of it can be asked, its first node (so that opening it says why).
std::vector<VideoFunction> ListVideoFunctions(Kernel& kernel);

}  // namespace zarvex::platform::linux_backend
