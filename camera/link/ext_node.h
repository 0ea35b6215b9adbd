// The extension-unit transport: one object per extension-unit node of a camera, carrying get,
// set and get-length requests of a control selector as 32-byte kernel-streaming node requests.
#pragma once
#include <cstdint>
#include <memory>

#include "zarvex/status.h"
#include "platform/capture.h"
#include "platform/ks_node_request.h"
#include "platform/guid.h"

namespace zarvex {

class ExtNode {
 public:
  // Pauses between not-ready answers during node discovery, and how many retries a candidate
  // gets before it counts as not matching (250 x 20 ms: a device still not ready after five
  // seconds is treated as absent instead of stalling the camera open forever).
  static constexpr uint32_t kNotReadyPauseMs = 20;
  static constexpr uint32_t kNotReadyRetryLimit = 250;
  static constexpr uint32_t kUnboundNodeId = 3;

  ExtNode() = default;
  explicit ExtNode(std::shared_ptr<platform::KsControl> control) : control_(std::move(control)) {}
  virtual ~ExtNode() = default;
  ExtNode(const ExtNode&) = delete;
  ExtNode& operator=(const ExtNode&) = delete;

  // Gives the object the capture filter's control interface (null unbinds it).
  void SetControl(std::shared_ptr<platform::KsControl> control) { control_ = std::move(control); }
  void ReleaseControl() { control_.reset(); }
  bool HasControl() const { return control_ != nullptr; }

  Status GetXU(uint32_t selector, uint32_t length, uint8_t* buffer);
  Status SetXU(uint32_t selector, uint32_t length, const uint8_t* buffer);
  // The device's "more data" answer carries the length; it counts as success and *length is
  // written. Any other answer is returned as it is and leaves *length unchanged.
  Status GetXULength(uint32_t selector, uint32_t* length);

  // Finds the device-specific node whose control `selector` reports `length` under this
  // object's GUID. 0 found, 1 not found, or the failing status of the node count.
  Status FindXUNode(platform::KsTopology* topology, uint32_t selector, uint32_t length);
  // Finds a device-specific node that answers this object's GUID; when none does, the control
  // interface is released and the result is 1.
  Status FindNode(platform::KsTopology* topology);
  Status BindUART(platform::KsTopology* topology);
  Status BindI2C(platform::KsTopology* topology);

  const platform::Guid& XuGuid() const { return guid_; }
  void SetXuGuid(const platform::Guid& guid) { guid_ = guid; }
  uint32_t NodeId() const { return nodeId_; }

 private:
  enum class Probe { kLength, kAnswer };
  void PrepareRequest(uint32_t propertyId, uint32_t flags);
  // One discovery query of a candidate node with the not-ready retries; true when it matches.
  bool ProbeCandidate(Probe probe, uint32_t selector, uint32_t length);
  Status FindDeviceSpecificNode(platform::KsTopology* topology, Probe probe, uint32_t selector, uint32_t length);

  platform::Guid guid_{};
  uint32_t nodeId_ = kUnboundNodeId;
  std::shared_ptr<platform::KsControl> control_;
  platform::KsNodeRequest::Bytes request_{};  // rebuilt in place for every call
};

// The camera's main transport object (pExt): the node bound to the vendor XU GUID, and the
// identity that recognition gives the chip.
class ExtDevice : public ExtNode {
 public:
  // Device type: not yet verified.
  static constexpr int32_t kDeviceTypeUnverified = 3;

  using ExtNode::ExtNode;

  // Binds to the first XU GUID, and to the second when no node answers the first.
  Status BindXU(platform::KsTopology* topology, uint32_t selector, uint32_t length);

  int32_t dt = kDeviceTypeUnverified;
  uint8_t ChipCode = 'd';  // not recognised yet
  uint8_t ChipSubCode = 'd';
};

}  // namespace zarvex
