// Reading a bench file (JSON) into a description of the USB tree and its cameras. Every
// error names the file and the field ("bench.json: hostControllers[0].attached[1].camera.chip:
// unknown chip \"5399\"").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/camera_config.h"
#include "sim/device_time.h"

namespace zarvex::sim {

struct HubDescription;

// What hangs on one port: a camera or a hub.
struct PortDescription {
  uint32_t port = 0;
  std::optional<CameraConfig> camera;
  std::vector<HubDescription> hub;  // zero or one
};

struct HubDescription {
  uint32_t ports = 4;
  uint16_t vid = 0x05E3, pid = 0x0610;
  std::vector<PortDescription> attached;
};

struct OtherCaptureDevice {
  std::string devicePath;
  std::string friendlyName;
};

struct BenchDescription {
  bool realTime = false;
  Timing timing;
  std::vector<HubDescription> rootHubs;  // one per host controller, HCD0 first
  std::vector<OtherCaptureDevice> otherDevices;
};

// `folder` is where relative flash files live (the bench file's folder); `fileLabel` names
// the file in messages. False with *error set on any problem.
bool ParseBenchText(const std::string& text, const std::string& fileLabel, const std::string& folder,
                    const std::string& flashPrefix, BenchDescription* out, std::string* error);

}  // namespace zarvex::sim
