// The Windows forms of the texts the host parses: device paths, instance ids, hardware ids,
// hub names and location texts, derived from a camera's place in the tree unless the bench
// file overrides them.
#pragma once
#include <cstdint>
#include <string>

#include "sim/camera_config.h"

namespace zarvex::sim {

struct BenchHub;
struct CameraPlace;

// Eight lower-case hexadecimal digits standing for the system's per-parent id, derived from
// a text that names the place in the tree (stable from run to run).
std::string PlaceHash(const std::string& chain);

std::string RootHubInstanceId(const std::string& chain);
std::string ExternalHubInstanceId(uint16_t vid, uint16_t pid, uint32_t port, const std::string& chain);
// The hub driver's name of a hub: its instance id with '\' as '#' and the hub interface GUID.
std::string HubName(const std::string& instanceId);
std::string ControllerInstanceId(int index);

// `enumeration` counts the times the camera came back after a restart: each is a new device
// object with an instance id (and device path) of its own, on the same hub and port.
CameraPlace DerivePlace(const CameraConfig& camera, const BenchHub& hub, uint32_t port, const std::string& chain,
                        uint32_t enumeration = 0);

}  // namespace zarvex::sim
