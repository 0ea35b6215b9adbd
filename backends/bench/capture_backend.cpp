/*
 * Serves the capture interfaces from a sim::Bench. The capture system lists one moniker per other
 * capture device and one per present camera; a moniker binds to a filter, and the filter hands out
 * a kernel-streaming control and a topology. A camera filter is tied to its bench index and to the
 * generation read when it was bound, and each of its control requests reaches Bench::Request with
 * both. Monikers of other devices carry camera -1, and their filters expose neither a control nor
 * a topology. Every object here holds a raw pointer to the bench and does not own it.
 */
#include "backends/bench/backends.h"

namespace zarvex::platform::bench {
namespace {

const Guid kDeviceSpecificNode = Guid::FromString("{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}");
const Guid kCameraTerminalNode = Guid::FromString("{DFF229E1-F70F-11D0-B917-00A0C9223196}");
const Guid kProcessingNode = Guid::FromString("{DFF229E5-F70F-11D0-B917-00A0C9223196}");
const Guid kStreamingNode = Guid::FromString("{DFF229E4-F70F-11D0-B917-00A0C9223196}");

class BenchKsControl final : public KsControl {
 public:
  BenchKsControl(sim::Bench* bench, size_t camera, uint32_t generation)
      : bench_(bench), camera_(camera), generation_(generation) {}

  // Unpacks the node request, then maps its flags to a bench direction. Get-topology with no
  // buffer and zero length becomes a length query, set-topology becomes a set, and any other flag
  // value is rejected before the data pointer is checked.
  hr::Status KsProperty(const uint8_t* request, uint32_t requestLength, uint8_t* data, uint32_t dataLength,
                        uint32_t* bytesReturned) override {
    if (!request || !bytesReturned) return hr::kPointer;
    *bytesReturned = 0;
    if (requestLength < kKsNodeRequestSize) return hr::kInvalidArg;
    const KsNodeRequest r = KsNodeRequest::Unpack(request);
    sim::Direction direction;
    if (r.flags == kKsPropertyGetTopology) {
      direction = (data == nullptr && dataLength == 0) ? sim::Direction::Length : sim::Direction::Get;
    } else if (r.flags == kKsPropertySetTopology) {
      direction = sim::Direction::Set;
    } else {
      return hr::kInvalidArg;
    }
    // A null buffer is accepted only with length zero; a null buffer with a length of 8 returns
    // kPointer.
    if (!data && dataLength) return hr::kPointer;
    return bench_->Request(camera_, generation_, r.set, r.id, r.node, direction, data, dataLength, bytesReturned);
  }

 private:
  sim::Bench* bench_;
  size_t camera_;
  // Generation read when the filter was bound, forwarded unchanged with every request.
  uint32_t generation_;
};

class BenchTopology final : public KsTopology {
 public:
  // Copies the camera's node list at the moment the topology is queried, so later changes to the
  // config do not reach this object.
  explicit BenchTopology(const std::vector<sim::NodeConfig>& nodes) : nodes_(nodes) {}
  hr::Status GetNumNodes(uint32_t* count) override {
    if (!count) return hr::kPointer;
    *count = static_cast<uint32_t>(nodes_.size());
    return hr::kOk;
  }
  hr::Status GetNodeType(uint32_t index, Guid* type) override {
    if (!type) return hr::kPointer;
    if (index >= nodes_.size()) return hr::kInvalidArg;
    // Each node kind maps to one of the node-type GUIDs above; any kind other than the three named
    // ones reports the device-specific type.
    switch (nodes_[index].kind) {
      case sim::NodeKind::CameraTerminal: *type = kCameraTerminalNode; break;
      case sim::NodeKind::Processing: *type = kProcessingNode; break;
      case sim::NodeKind::OutputTerminal: *type = kStreamingNode; break;
      default: *type = kDeviceSpecificNode; break;
    }
    return hr::kOk;
  }

 private:
  std::vector<sim::NodeConfig> nodes_;
};

// A camera's filter (camera >= 0) or another capture device's (camera < 0), which has no
// kernel-streaming control of its own.
class BenchFilter final : public CaptureFilter {
 public:
  BenchFilter(sim::Bench* bench, int camera, uint32_t generation) : bench_(bench), camera_(camera), generation_(generation) {}
  hr::Status QueryKsControl(std::shared_ptr<KsControl>* out) override {
    if (!out) return hr::kPointer;
    if (camera_ < 0) return hr::kNoInterface;
    *out = std::make_shared<BenchKsControl>(bench_, static_cast<size_t>(camera_), generation_);
    return hr::kOk;
  }
  hr::Status QueryTopology(std::shared_ptr<KsTopology>* out) override {
    if (!out) return hr::kPointer;
    if (camera_ < 0) return hr::kNoInterface;
    *out = std::make_shared<BenchTopology>(bench_->Config(static_cast<size_t>(camera_)).topology);
    return hr::kOk;
  }
  // Always false for other capture devices; for a camera, the flag taken from its bench config.
  bool HasCustomCameraProperty() override {
    return camera_ >= 0 && bench_->Config(static_cast<size_t>(camera_)).customProperty;
  }

 private:
  sim::Bench* bench_;
  int camera_;
  uint32_t generation_;
};

class BenchMoniker final : public VideoInputMoniker {
 public:
  BenchMoniker(sim::Bench* bench, int camera, std::string path, std::string friendlyName)
      : bench_(bench), camera_(camera), path_(std::move(path)), friendlyName_(std::move(friendlyName)) {}
  hr::Status ReadProperty(const std::string& name, std::string* value) override {
    if (!value) return hr::kPointer;
    if (name == "DevicePath") *value = path_;
    else if (name == "FriendlyName") *value = friendlyName_;
    else return hr::kInvalidArg;
    return hr::kOk;
  }
  hr::Status BindFilter(std::shared_ptr<CaptureFilter>* out) override {
    if (!out) return hr::kPointer;
    uint32_t generation = 0;
    if (camera_ >= 0) {
      // A camera removed since the listing fails with kDeviceGone; other devices always bind, with
      // generation 0.
      if (!bench_->Present(static_cast<size_t>(camera_))) return hr::kDeviceGone;
      generation = bench_->Generation(static_cast<size_t>(camera_));
    }
    *out = std::make_shared<BenchFilter>(bench_, camera_, generation);
    return hr::kOk;
  }

 private:
  sim::Bench* bench_;
  int camera_;
  std::string path_, friendlyName_;
};

class BenchCaptureSystem final : public CaptureSystem {
 public:
  explicit BenchCaptureSystem(sim::Bench* bench) : bench_(bench) {}
  hr::Status EnumerateVideoInputs(std::vector<std::shared_ptr<VideoInputMoniker>>* out) override {
    if (!out) return hr::kPointer;
    out->clear();
    // Other devices come first, then present cameras in bench order. Absent cameras are skipped,
    // so list positions need not match bench indices: one other device plus cameras 0, 1 and 2,
    // with 1 absent, gives other, camera 0, camera 2.
    for (const sim::OtherCaptureDevice& o : bench_->OtherDevices())
      out->push_back(std::make_shared<BenchMoniker>(bench_, -1, o.devicePath, o.friendlyName));
    for (size_t i = 0; i < bench_->CameraCount(); ++i) {
      if (!bench_->Present(i)) continue;
      const sim::CameraPlace& place = bench_->Place(i);
      out->push_back(std::make_shared<BenchMoniker>(bench_, static_cast<int>(i), place.devicePath, place.friendlyName));
    }
    // An empty list returns status 1 instead of kOk.
    return out->empty() ? 1 : hr::kOk;
  }

 private:
  sim::Bench* bench_;
};

}  // namespace

std::unique_ptr<CaptureSystem> MakeCaptureSystem(sim::Bench* bench) { return std::make_unique<BenchCaptureSystem>(bench); }

}  // namespace zarvex::platform::bench
