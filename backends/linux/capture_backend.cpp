// Capture devices over uvcvideo: each video function is a moniker; its filter's topology
// nodes are the extension units of its VideoControl interface, and a node request becomes a
// UVCIOC_CTRL_QUERY on the capture node.
#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>

#include "backends/linux/backends.h"
#include "backends/linux/errno_status.h"
#include "backends/linux/uvc_descriptors.h"
#include "backends/linux/video_functions.h"

namespace zarvex::platform::linux_backend {
namespace {

const Guid kDeviceSpecificNode = Guid::FromString("{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}");
// A request whose property set is not the node's, as the system answers it.
constexpr hr::Status kPropertySetNotFound = hr::Value(0x80070492);

// An open capture node, closed with its last user.
class OpenNode {
 public:
  // Owns the fd and closes it on destruction. The filter and each control share one instance, so
  // the fd closes when the last of them is gone.
  OpenNode(Kernel* kernel, int fd, std::string path) : kernel_(kernel), fd_(fd), path_(std::move(path)) {}
  ~OpenNode() { kernel_->Close(fd_); }
  OpenNode(const OpenNode&) = delete;
  OpenNode& operator=(const OpenNode&) = delete;

  // 0 or a status (the reason noted beside it).
  hr::Status Query(uint8_t unit, uint32_t selector, uint8_t query, uint8_t* data, uint16_t size) {
    uvc_xu_control_query q{};
    q.unit = unit;
    q.selector = static_cast<uint8_t>(selector);
    q.query = query;
    q.size = size;
    q.data = data;
    // A negative Ioctl result is treated as a negated errno; it is mapped to a status tagged with
    // the call kind and the node path.
    const int r = kernel_->Ioctl(fd_, UVCIOC_CTRL_QUERY, &q);
    return r < 0 ? StatusOfErrno(-r, Call::kControlQuery, path_) : hr::kOk;
  }

 private:
  Kernel* kernel_;
  int fd_;
  std::string path_;
};

class UvcKsControl final : public KsControl {
 public:
  UvcKsControl(std::shared_ptr<OpenNode> node, std::vector<ExtensionUnit> units)
      : node_(std::move(node)), units_(std::move(units)) {}

  hr::Status KsProperty(const uint8_t* request, uint32_t requestLength, uint8_t* data, uint32_t dataLength,
                        uint32_t* bytesReturned) override {
    // Checks run in this order: pointers, request size, flags, buffer, node index, property set,
    // control id. The node index is a position in units_, the extension units of the VideoControl
    // interface.
    if (!request || !bytesReturned) return hr::kPointer;
    *bytesReturned = 0;
    if (requestLength < kKsNodeRequestSize) return hr::kInvalidArg;
    const KsNodeRequest r = KsNodeRequest::Unpack(request);
    if (r.flags != kKsPropertyGetTopology && r.flags != kKsPropertySetTopology) return hr::kInvalidArg;
    if (!data && dataLength) return hr::kPointer;
    if (r.node >= units_.size()) return hr::kNotFound;
    const ExtensionUnit& unit = units_[r.node];
    // A set GUID other than this unit's returns kPropertySetNotFound, while a missing node or
    // unannounced id returns kNotFound.
    if (!(unit.guid == r.set)) return kPropertySetNotFound;
    // uvcvideo knows only the controls bmControls announces (and the selector is one byte).
    if (r.id > 0xFF || !unit.Announces(r.id)) return hr::kNotFound;

    // A get with a null buffer, whose length must already be zero, becomes UVC_GET_LEN. The two
    // bytes are little-endian, so {0x10, 0x00} reports 16 in *bytesReturned, together with
    // kMoreData.
    if (r.flags == kKsPropertyGetTopology && !data) {  // the length query
      uint8_t length[2] = {};
      if (hr::Status s = node_->Query(unit.unitId, r.id, UVC_GET_LEN, length, 2)) return s;
      *bytesReturned = static_cast<uint32_t>(length[0] | (length[1] << 8));
      return hr::kMoreData;
    }
    // The query's size field is 16 bits, so larger buffers are rejected rather than truncated.
    if (dataLength > 0xFFFF) return hr::kInvalidArg;
    const bool get = r.flags == kKsPropertyGetTopology;
    if (hr::Status s = node_->Query(unit.unitId, r.id, get ? UVC_GET_CUR : UVC_SET_CUR, data,
                                    static_cast<uint16_t>(dataLength)))
      return s;
    *bytesReturned = get ? dataLength : 0;
    return hr::kOk;
  }

 private:
  std::shared_ptr<OpenNode> node_;
  std::vector<ExtensionUnit> units_;
};

class UvcTopology final : public KsTopology {
 public:
  // Keeps only the unit count; every index below it reports the device-specific node type.
  explicit UvcTopology(size_t units) : units_(units) {}
  hr::Status GetNumNodes(uint32_t* count) override {
    if (!count) return hr::kPointer;
    *count = static_cast<uint32_t>(units_);
    return hr::kOk;
  }
  hr::Status GetNodeType(uint32_t index, Guid* type) override {
    if (!type) return hr::kPointer;
    if (index >= units_) return hr::kInvalidArg;
    *type = kDeviceSpecificNode;
    return hr::kOk;
  }

 private:
  size_t units_;
};

// A USB video function's filter (with its open node), or another capture device's, which
// has no extension units.
class UvcFilter final : public CaptureFilter {
 public:
  UvcFilter(std::shared_ptr<OpenNode> node, std::vector<ExtensionUnit> units)
      : node_(std::move(node)), units_(std::move(units)) {}
  hr::Status QueryKsControl(std::shared_ptr<KsControl>* out) override {
    if (!out) return hr::kPointer;
    if (!node_) return hr::kNoInterface;
    *out = std::make_shared<UvcKsControl>(node_, units_);
    return hr::kOk;
  }
  hr::Status QueryTopology(std::shared_ptr<KsTopology>* out) override {
    if (!out) return hr::kPointer;
    if (!node_) return hr::kNoInterface;
    *out = std::make_shared<UvcTopology>(units_.size());
    return hr::kOk;
  }
  bool HasCustomCameraProperty() override { return false; }  // no vendor driver on Linux

 private:
  std::shared_ptr<OpenNode> node_;
  std::vector<ExtensionUnit> units_;
};

class UvcMoniker final : public VideoInputMoniker {
 public:
  UvcMoniker(Kernel* kernel, VideoFunction function) : kernel_(kernel), function_(std::move(function)) {}
  hr::Status ReadProperty(const std::string& name, std::string* value) override {
    if (!value) return hr::kPointer;
    if (name == "DevicePath") *value = function_.devicePath;
    else if (name == "FriendlyName") *value = function_.node.friendlyName;
    else return hr::kInvalidArg;
    return hr::kOk;
  }
  hr::Status BindFilter(std::shared_ptr<CaptureFilter>* out) override {
    if (!out) return hr::kPointer;
    // Non-USB functions bind without opening anything; their filter has no node, so control and
    // topology queries return kNoInterface.
    if (!function_.usb) {
      *out = std::make_shared<UvcFilter>(nullptr, std::vector<ExtensionUnit>{});
      return hr::kOk;
    }
    const std::string& path = function_.node.devNode;
    // The node is opened before the descriptors are read; on the kDeviceGone return below, the
    // shared OpenNode goes out of scope and closes the fd.
    const int fd = kernel_->Open(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) return StatusOfErrno(-fd, Call::kOpen, path);
    auto node = std::make_shared<OpenNode>(kernel_, fd, path);
    // Reads the USB device's sysfs "descriptors" file and finds the VideoControl interface by the
    // function's interface number mi. Without one, the filter still gets the open node but no
    // units.
    const UsbDescriptors d = ParseUsbDescriptors(ReadFileBytes(function_.device.dir / "descriptors"));
    if (!d.hasDevice) return hr::kDeviceGone;  // the device left between the listing and now
    const VideoControlInterface* vc = FindVideoControl(d, function_.mi);
    *out = std::make_shared<UvcFilter>(std::move(node), vc ? vc->units : std::vector<ExtensionUnit>{});
    return hr::kOk;
  }

 private:
  Kernel* kernel_;
  VideoFunction function_;
};

class UvcCaptureSystem final : public CaptureSystem {
 public:
  explicit UvcCaptureSystem(Kernel* kernel) : kernel_(kernel) {}
  hr::Status EnumerateVideoInputs(std::vector<std::shared_ptr<VideoInputMoniker>>* out) override {
    if (!out) return hr::kPointer;
    out->clear();
    // Builds one moniker per listed function, in the order ListVideoFunctions returns them.
    for (VideoFunction& f : ListVideoFunctions(*kernel_)) out->push_back(std::make_shared<UvcMoniker>(kernel_, std::move(f)));
    // An empty list returns status 1 instead of kOk.
    return out->empty() ? 1 : hr::kOk;
  }

 private:
  Kernel* kernel_;
};

}  // namespace

std::unique_ptr<CaptureSystem> MakeCaptureSystem(Kernel* kernel) { return std::make_unique<UvcCaptureSystem>(kernel); }

}  // namespace zarvex::platform::linux_backend
