// Video-capture enumeration and kernel-streaming controls, shaped like the Windows stack the
// camera open procedures were designed against. Every call answers a status (hr::Status).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/ks_node_request.h"
#include "platform/os/hresult.h"

namespace zarvex::platform {

// Kernel-streaming control of one capture filter; `request` is a packed KsNodeRequest. For a
// get-length query the caller passes no buffer and a length of 0; the device answers
// hr::kMoreData with the length in *returned.
class KsControl {
 public:
  virtual ~KsControl() = default;
  virtual hr::Status KsProperty(const uint8_t* request, uint32_t requestLength, uint8_t* data,
                                uint32_t dataLength, uint32_t* bytesReturned) = 0;
};

// Topology of a capture filter: its nodes and their type GUIDs.
class KsTopology {
 public:
  virtual ~KsTopology() = default;
  virtual hr::Status GetNumNodes(uint32_t* count) = 0;
  virtual hr::Status GetNodeType(uint32_t index, Guid* type) = 0;
};

// A bound capture filter.
class CaptureFilter {
 public:
  virtual ~CaptureFilter() = default;
  // Each call hands out a new reference; the status says why none is given.
  virtual hr::Status QueryKsControl(std::shared_ptr<KsControl>* out) = 0;
  virtual hr::Status QueryTopology(std::shared_ptr<KsTopology>* out) = 0;
  // Whether the vendor driver's custom camera property interface is present.
  virtual bool HasCustomCameraProperty() = 0;
};

// One video-input device as the system lists it.
class VideoInputMoniker {
 public:
  virtual ~VideoInputMoniker() = default;
  // Properties "DevicePath" and "FriendlyName" (single-byte text).
  virtual hr::Status ReadProperty(const std::string& name, std::string* value) = 0;
  virtual hr::Status BindFilter(std::shared_ptr<CaptureFilter>* out) = 0;
};

class CaptureSystem {
 public:
  virtual ~CaptureSystem() = default;
  // The devices of the video-input category in the system's order. An empty category
  // answers 1 (S_FALSE) as the system enumerator does.
  virtual hr::Status EnumerateVideoInputs(std::vector<std::shared_ptr<VideoInputMoniker>>* out) = 0;
};

}  // namespace zarvex::platform
