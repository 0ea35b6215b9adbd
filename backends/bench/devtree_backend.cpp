// The device database of the bench: every host controller, hub, USB composite device and
// video interface is a device node; parents follow the USB tree.
#include <cstring>

#include "backends/bench/backends.h"
#include "sim/usb_identity.h"

namespace zarvex::platform::bench {
namespace {

constexpr uint32_t kErrorInvalidData = 13;
constexpr DevInst kFirst = 0x100;  // device nodes are kFirst + index; 0 is never one

// Camera nodes take their texts from the camera's current place: a camera that restarted
// comes back as a new device object with ids of its own.
struct Node {
  // Read by IdOf only for controller and hub nodes; camera and composite nodes take their id from
  // the camera's current place instead.
  std::string instanceId;
  int parent = -1;
  int camera = -1;     // video interface of this camera
  int composite = -1;  // USB composite device of this camera
};

class BenchDeviceTree final : public DeviceTree {
 public:
  // Adds nodes in a fixed order: controllers, then hubs, then for each camera its composite device
  // followed by its video interface. A hub's parent hub must come before it in Hubs(), because
  // hubNode is filled in that order.
  explicit BenchDeviceTree(sim::Bench* bench) : bench_(bench) {
    std::vector<int> controllerNode, hubNode(bench->Hubs().size(), -1);
    for (const auto& c : bench->Controllers()) controllerNode.push_back(Add(c.instanceId, -1));
    for (size_t h = 0; h < bench->Hubs().size(); ++h) {
      const sim::BenchHub& hub = bench->Hubs()[h];
      hubNode[h] = Add(hub.instanceId, hub.root ? controllerNode[hub.controller] : hubNode[hub.parentHub]);
    }
    for (size_t c = 0; c < bench->CameraCount(); ++c) {
      const sim::CameraPlace& place = bench->Place(c);
      const int composite = Add(place.parentInstanceId, hubNode[place.hub]);
      // nodes_.back() is the node Add just appended; tagging it lets IdOf and Find resolve it to
      // this camera.
      nodes_.back().composite = static_cast<int>(c);
      cameraNode_.push_back(Add(place.instanceId, composite));
      nodes_.back().camera = static_cast<int>(c);
    }
  }

  // The imaging class lists present cameras whose config leaves cameraClass unset; the camera
  // class lists present ones that set it; any other class gives an empty list. Each entry is the
  // camera's video interface node, so interface node index 5 is returned as 0x105.
  uint32_t GetClassDevices(const Guid& setupClass, std::vector<DevInst>* devices) override {
    devices->clear();
    const bool imaging = setupClass == kImagingDeviceClass, camera = setupClass == kCameraClass;
    for (size_t c = 0; c < cameraNode_.size(); ++c) {
      const bool inCameraClass = bench_->Config(c).cameraClass;
      if (bench_->Present(c) && ((imaging && !inCameraClass) || (camera && inCameraClass)))
        devices->push_back(kFirst + static_cast<DevInst>(cameraNode_[c]));
    }
    return 0;
  }

  uint32_t GetDeviceId(DevInst device, std::string* instanceId) override {
    const Node* n = Find(device);
    if (!n) return hr::kErrorInvalidHandle;
    *instanceId = IdOf(*n);
    return 0;
  }

  uint32_t GetRegistryProperty(DevInst device, DeviceProperty property, uint8_t* buffer, uint32_t capacity,
                               uint32_t* required) override {
    const Node* n = Find(device);
    if (!n) return hr::kErrorInvalidHandle;
    std::string value;
    if (n->camera >= 0) {
      const sim::CameraPlace& place = bench_->Place(static_cast<size_t>(n->camera));
      switch (property) {
        case DeviceProperty::BusAddress:
          value.assign(4, '\0');
          // Stored little-endian, so a busAddress of 0x00000102 becomes the bytes 02 01 00 00.
          for (int i = 0; i < 4; ++i) value[i] = static_cast<char>(place.busAddress >> (8 * i));
          break;
        case DeviceProperty::LocationInformation: value = place.locationText + '\0'; break;
        case DeviceProperty::HardwareId: value = place.hardwareIds; break;
        case DeviceProperty::FriendlyName: value = place.friendlyName + '\0'; break;
      }
    } else if (property == DeviceProperty::HardwareId) {
      const std::string id = IdOf(*n);
      // Controllers, hubs and composite nodes answer only HardwareId: their id cut at its last
      // backslash, followed by two NULs. For example, "A\B\C" gives "A\B" and then two NULs.
      value = id.substr(0, id.rfind('\\')) + std::string(2, '\0');
    } else {
      return kErrorInvalidData;
    }
    const uint32_t size = static_cast<uint32_t>(value.size());
    // The size is reported before the buffer is checked, so a caller can ask with a null buffer
    // and then retry with enough capacity.
    if (required) *required = size;
    if (!buffer || capacity < size) return hr::kErrorInsufficientBuffer;
    std::memcpy(buffer, value.data(), size);
    return 0;
  }

  uint32_t GetParent(DevInst device, DevInst* parent) override {
    const Node* n = Find(device);
    if (!n) return hr::kErrorInvalidHandle;
    // Only controller nodes have no parent.
    if (n->parent < 0) return hr::kErrorFileNotFound;
    *parent = kFirst + static_cast<DevInst>(n->parent);
    return 0;
  }

 private:
  std::string IdOf(const Node& n) const {
    if (n.camera >= 0) return bench_->Place(static_cast<size_t>(n.camera)).instanceId;
    if (n.composite >= 0) return bench_->Place(static_cast<size_t>(n.composite)).parentInstanceId;
    return n.instanceId;
  }
  int Add(const std::string& instanceId, int parent) {
    nodes_.push_back({instanceId, parent, -1, -1});
    return static_cast<int>(nodes_.size() - 1);
  }
  const Node* Find(DevInst device) const {
    // Numbers below kFirst or past the last node give null; callers turn that into
    // kErrorInvalidHandle.
    if (device < kFirst || device - kFirst >= nodes_.size()) return nullptr;
    return &nodes_[device - kFirst];
  }

  sim::Bench* bench_;
  std::vector<Node> nodes_;
  std::vector<int> cameraNode_;
};

}  // namespace

std::unique_ptr<DeviceTree> MakeDeviceTree(sim::Bench* bench) { return std::make_unique<BenchDeviceTree>(bench); }

}  // namespace zarvex::platform::bench
