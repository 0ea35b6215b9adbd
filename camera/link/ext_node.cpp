/*
 * Sends extension-unit control requests through a kernel-streaming control interface and finds
 * which topology node answers them. Every call first packs the GUID, property, flags and current
 * node id into request_. For that reason guid_ and nodeId_ must be set, by a find or a bind,
 * before gets and sets reach the right node. Discovery walks the device-specific nodes in order.
 * It sets nodeId_ to each candidate and probes it with null-buffer queries, which are retried
 * while the device answers not ready.
 */
#include "camera/link/ext_node.h"

#include "camera/base/trace_log.h"
#include "camera/link/xu_controls.h"
#include "platform/os/clock.h"

namespace zarvex {

void ExtNode::PrepareRequest(uint32_t propertyId, uint32_t flags) {
  request_ = platform::KsNodeRequest{.set = guid_, .id = propertyId, .flags = flags, .node = nodeId_}.Pack();
}

Status ExtNode::GetXU(uint32_t selector, uint32_t length, uint8_t* buffer) {
  if (!control_) return status::kPointer;
  PrepareRequest(selector, platform::kKsPropertyGetTopology);
  uint32_t returned = 0;
  return control_->KsProperty(request_.data(), platform::kKsNodeRequestSize, buffer, length, &returned);
}

Status ExtNode::SetXU(uint32_t selector, uint32_t length, const uint8_t* buffer) {
  if (!control_) return status::kPointer;
  PrepareRequest(selector, platform::kKsPropertySetTopology);
  uint32_t returned = 0;
  // A set only reads the payload; the control interface takes one buffer type for both ways.
  return control_->KsProperty(request_.data(), platform::kKsNodeRequestSize, const_cast<uint8_t*>(buffer), length,
                              &returned);
}

Status ExtNode::GetXULength(uint32_t selector, uint32_t* length) {
  if (!length || !control_) return status::kPointer;
  PrepareRequest(selector, platform::kKsPropertyGetTopology);
  uint32_t returned = 0;
  // A null, zero-length buffer asks only for the size, which the device's more-data answer puts in
  // returned.
  const Status s = control_->KsProperty(request_.data(), platform::kKsNodeRequestSize, nullptr, 0, &returned);
  if (s != status::kMoreData) return s;
  *length = returned;
  return status::kOk;
}

bool ExtNode::ProbeCandidate(Probe probe, uint32_t selector, uint32_t length) {
  if (!control_) return false;
  // kLength asks for the selector itself; kAnswer asks for property 0, where an ok or more-data
  // reply is enough.
  const uint32_t propertyId = probe == Probe::kLength ? selector : 0;
  uint32_t returned = 0;
  Status s = status::kNotReady;
  for (uint32_t attempt = 0; s == status::kNotReady; ++attempt) {
    // Attempts 0 to 250 each send a query, with a 20 ms pause before every one but the first. That
    // makes at most 251 queries before the candidate counts as not matching.
    if (attempt > kNotReadyRetryLimit) return false;
    if (attempt > 0) platform::Sleep(kNotReadyPauseMs);
    PrepareRequest(propertyId, platform::kKsPropertyGetTopology);
    returned = 0;
    s = control_->KsProperty(request_.data(), platform::kKsNodeRequestSize, nullptr, 0, &returned);
  }
  if (probe == Probe::kAnswer) return s == status::kOk || s == status::kMoreData;
  // Only the more-data answer carries a length; a plain success reports none.
  return s == status::kMoreData && returned == length;
}

Status ExtNode::FindDeviceSpecificNode(platform::KsTopology* topology, Probe probe, uint32_t selector,
                                       uint32_t length) {
  if (!topology) return status::kPointer;
  uint32_t count = 0;
  const Status s = topology->GetNumNodes(&count);
  if (s != status::kOk) {
    LOG_DBG("pIksTopologyInfo->get_NumNodes fail\n");
    return s;
  }
  for (uint32_t i = 0; i < count; ++i) {
    platform::Guid type;
    if (topology->GetNodeType(i, &type) != status::kOk) {
      LOG_DBG("pIksTopologyInfo->get_NodeType fail\n");
      continue;
    }
    if (!(type == xu::DeviceSpecificNodeType())) continue;
    // When no candidate matches, nodeId_ is left at the last one probed.
    nodeId_ = i;
    if (ProbeCandidate(probe, selector, length)) return status::kOk;
  }
  return status::kNothingToDo;
}

Status ExtNode::FindXUNode(platform::KsTopology* topology, uint32_t selector, uint32_t length) {
  return FindDeviceSpecificNode(topology, Probe::kLength, selector, length);
}

Status ExtNode::FindNode(platform::KsTopology* topology) {
  const Status s = FindDeviceSpecificNode(topology, Probe::kAnswer, 0, 0);
  // Only the no-match result releases the control; a failing node count keeps it.
  if (s == status::kNothingToDo) ReleaseControl();
  return s;
}

Status ExtNode::BindUART(platform::KsTopology* topology) {
  guid_ = xu::UartNodeGuid();
  return FindNode(topology);
}

Status ExtNode::BindI2C(platform::KsTopology* topology) {
  guid_ = xu::I2cNodeGuid();
  return FindNode(topology);
}

Status ExtDevice::BindXU(platform::KsTopology* topology, uint32_t selector, uint32_t length) {
  SetXuGuid(xu::FirstXuGuid());
  // Any failure of the first GUID, a failing node count included, leads to the second GUID. Its
  // result is returned, and guid_ stays at the second GUID.
  if (FindXUNode(topology, selector, length) == status::kOk) return status::kOk;
  SetXuGuid(xu::SecondXuGuid());
  return FindXUNode(topology, selector, length);
}

}  // namespace zarvex
