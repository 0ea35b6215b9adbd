/*
 * Builds the list of video functions in three steps. DescribeNode works out each node's function
 * from sysfs alone, QueryNodeKind opens the node and asks whether it captures, and
 * ListVideoFunctions keeps one node per function. Nodes are grouped by their USB interface
 * directory, or by their own directory when they are not USB nodes. Within a group, a capture node
 * wins over a node that could not be asked, and between equal kinds the lowest node index wins.
 */
#include "backends/linux/video_functions.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <map>

namespace zarvex::platform::linux_backend {

std::optional<VideoFunction> DescribeNode(const Kernel& kernel, const VideoNode& node) {
  VideoFunction f;
  f.node = node;
  // <interface>/video4linux/videoN
  const fs::path interfaceDir = node.dir.parent_path().parent_path();
  const auto interfaceNumber = ReadAttribute(interfaceDir, "bInterfaceNumber");
  // The USB device is read from the interface's parent, and only when the interface has a
  // bInterfaceNumber.
  auto device = interfaceNumber ? ReadUsbDevice(kernel, interfaceDir.parent_path()) : std::nullopt;
  // Non-USB nodes and nodes whose device is a root hub get a path built from the node name, and
  // `usb` stays false.
  if (!device || device->IsRootHub()) {
    f.devicePath = OtherDevicePath(node.name);
    return f;
  }
  f.usb = true;
  f.device = *device;
  f.interfaceDir = interfaceDir;
  // sysfs gives bInterfaceNumber as hex text, so "0a" becomes interface 10.
  f.mi = static_cast<uint8_t>(std::strtoul(interfaceNumber->c_str(), nullptr, 16));
  f.port = device->place.ports.back();
  // When the parent cannot be read as a USB device, the hub bus and device number stay 0.
  if (auto hub = ReadUsbDevice(kernel, device->dir.parent_path())) {
    f.hubBus = hub->place.bus;
    f.hubDevnum = hub->devnum;
  }
  f.instanceId = InterfaceInstanceId(device->vid, device->pid, f.mi, device->name);
  f.devicePath = UsbDevicePath(f.instanceId);
  return f;
}

NodeKind QueryNodeKind(Kernel& kernel, const std::string& devNode) {
  // An open failure, for example when permission is not yet granted, reports kUnknown rather than
  // kOther.
  const int fd = kernel.Open(devNode, O_RDWR | O_NONBLOCK);
  if (fd < 0) return NodeKind::kUnknown;
  v4l2_capability caps{};
  const int r = kernel.Ioctl(fd, VIDIOC_QUERYCAP, &caps);
  // The descriptor is closed before the result is checked, so a failed ioctl does not leave it
  // open.
  kernel.Close(fd);
  if (r < 0) return NodeKind::kUnknown;
  // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, so a metadata node of
  // a capture device reports no capture bit and becomes kOther.
  const uint32_t c = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  return (c & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) ? NodeKind::kCapture : NodeKind::kOther;
}

std::vector<VideoFunction> ListVideoFunctions(Kernel& kernel) {
  struct Candidate {
    VideoFunction function;
    NodeKind kind;
  };
  std::vector<Candidate> candidates;
  for (const VideoNode& node : ListVideoNodes(kernel)) {
    auto f = DescribeNode(kernel, node);
    if (!f) continue;
    candidates.push_back({std::move(*f), QueryNodeKind(kernel, node.devNode)});
  }
  // Per function (its interface directory, or the node itself when it is no USB function).
  std::map<std::string, size_t> chosen;
  std::vector<bool> keep(candidates.size(), false);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    // A node that answered without a capture bit never represents a function.
    if (c.kind == NodeKind::kOther) continue;
    const std::string key = c.function.usb ? c.function.interfaceDir.string() : c.function.node.dir.string();
    auto it = chosen.find(key);
    if (it == chosen.end()) {
      chosen[key] = i;
      keep[i] = true;
      continue;
    }
    // A node that answers as a capture node beats one that could not be asked.
    Candidate& held = candidates[it->second];
    // A node that is already held is replaced only by a better kind or, at the same kind, by a
    // lower index; for example, video0 held as kUnknown gives way to video1 answering kCapture,
    // but never the other way round.
    const bool better = held.kind == NodeKind::kUnknown && c.kind == NodeKind::kCapture;
    const bool earlier = held.kind == c.kind && c.function.node.index < held.function.node.index;
    if (better || earlier) {
      keep[it->second] = false;
      keep[i] = true;
      it->second = i;
    }
  }
  // Kept entries come out in the order ListVideoNodes gave them.
  std::vector<VideoFunction> out;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (keep[i]) out.push_back(std::move(candidates[i].function));
  return out;
}

}  // namespace zarvex::platform::linux_backend
