// One bench camera wired straight to the library's transport: a chip preset and a flash part
// of the virtual bench behind an ExtDevice bound the way the camera open binds it, and the
// device context that recognition and flash identification work on. The camera is built from
// its configuration rather than a bench file because these tests also fit parts that no table
// row describes (what extension files are for), which a bench file cannot name.
#pragma once
#include <memory>
#include <string>

#include "camera/chip/core.h"
#include "camera/link/ext_node.h"
#include "camera/link/xu_controls.h"
#include "platform/capture.h"
#include "platform/ks_node_request.h"
#include "sim/chip_presets.h"
#include "sim/flash_table.h"
#include "sim/sim_camera.h"

namespace zarvex::testing {

// Kernel-streaming requests of the library, served by the simulated camera.
class SimKsControl : public platform::KsControl {
 public:
  explicit SimKsControl(sim::SimCamera* camera) : camera_(camera) {}
  hr::Status KsProperty(const uint8_t* request, uint32_t, uint8_t* data, uint32_t dataLength,
                        uint32_t* bytesReturned) override {
    const platform::KsNodeRequest r = platform::KsNodeRequest::Unpack(request);
    const sim::Direction direction = r.flags == platform::kKsPropertySetTopology ? sim::Direction::Set
                                     : (data == nullptr && dataLength == 0)      ? sim::Direction::Length
                                                                                 : sim::Direction::Get;
    uint32_t returned = 0;
    const hr::Status s = camera_->Request(r.set, r.id, r.node, direction, data, dataLength, &returned);
    if (bytesReturned) *bytesReturned = returned;
    return s;
  }

 private:
  sim::SimCamera* camera_;
};

class SimTopology : public platform::KsTopology {
 public:
  explicit SimTopology(const sim::SimCamera* camera) : camera_(camera) {}
  hr::Status GetNumNodes(uint32_t* count) override {
    *count = static_cast<uint32_t>(camera_->Config().topology.size());
    return 0;
  }
  hr::Status GetNodeType(uint32_t, platform::Guid* type) override {
    *type = xu::DeviceSpecificNodeType();
    return 0;
  }

 private:
  const sim::SimCamera* camera_;
};

inline sim::FlashPartInfo BenchPart(uint8_t type) { return *sim::FindFlashPart(type); }

// A part that the built-in table does not know, answering 0x9F only.
inline sim::FlashPartInfo UnlistedPart(uint8_t manu, uint8_t memoryType, uint8_t capacity, uint32_t size) {
  sim::FlashPartInfo part = *sim::FindFlashPart(uint8_t{17});
  part.type = 75;
  part.name = "unlisted";
  part.size = size;
  part.jedec = {true, {manu, memoryType, capacity}};
  part.manufacturerDevice = {};
  part.signature = {};
  return part;
}

struct BenchCamera {
  BenchCamera(const std::string& chip, const sim::FlashPartInfo& flash) {
    sim::CameraConfig config;
    config.chip = *sim::FindChipPreset(chip);
    config.flash = flash;
    config.topology = {{sim::NodeKind::CameraTerminal, {}}, {sim::NodeKind::VendorUnit, xu::FirstXuGuid()}};
    config.vid = config.chip.vid;
    config.pid = config.chip.pid;
    config.bcdDevice = config.chip.bcdDevice;
    camera = std::make_unique<sim::SimCamera>(config, &time);
    ext.SetControl(std::make_shared<SimKsControl>(camera.get()));
    SimTopology topology(camera.get());
    bound = ext.BindXU(&topology, xu::XU_ISP_REGISTER_ADDRESS, 2) == 0;
    context.Device().pExt = &ext;
  }
  const sim::ChipPreset& Preset() const { return camera->Config().chip; }
  uint8_t Ic() const { return camera->Register(0x20FF); }

  sim::DeviceTime time;
  std::unique_ptr<sim::SimCamera> camera;
  ExtDevice ext;
  core context;
  bool bound = false;
};

}  // namespace zarvex::testing
