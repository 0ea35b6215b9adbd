// The standard USB descriptors the cameras and hubs of the bench answer: device,
// configuration (a video function whose video-control interface carries the vendor extension
// unit with its GUID) and strings with the language list.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/camera_config.h"

namespace zarvex::sim {

std::vector<uint8_t> CameraDeviceDescriptor(const CameraConfig& camera);
std::vector<uint8_t> CameraConfigurationDescriptor(const CameraConfig& camera);
// String `index` (0: the language list). False when the camera has no such string.
bool CameraStringDescriptor(const CameraConfig& camera, uint8_t index, std::vector<uint8_t>* out);

std::vector<uint8_t> HubDeviceDescriptor(uint16_t vid, uint16_t pid);
std::vector<uint8_t> HubConfigurationDescriptor();

}  // namespace zarvex::sim
