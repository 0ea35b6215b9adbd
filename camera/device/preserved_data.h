// Carrying a camera's own data into an image before a download: the family reads the camera's
// flash and hands what it read to the image-side buffer code (camera/image/rework_payload.h,
// kept_shading.h).
#pragma once
#include <cstdint>
#include <vector>

#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

// The family's rework of an opened payload: the camera's serial record (chosen by mode 0 or
// 1), its record sector, or its string-table entries and descriptors go into the payload.
// 0, or the failure of a camera read, with the payload unchanged. A family that carries
// nothing answers 0 with the payload unchanged.
Status ReworkPayload(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType, int mode);

// The family's keep of an opened payload: the camera's measured shading tables (or the
// shading block of the code-bank and prefixed families) go into the payload. 0 with the
// payload unchanged when the camera holds none; 0x80004001 for the families without them; a
// failed camera read is returned with the payload unchanged.
Status KeepShadingPayload(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType);

}  // namespace zarvex
