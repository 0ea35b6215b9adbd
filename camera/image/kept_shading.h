// Carrying a camera's lens-shading calibration into an image before a download: the buffer
// half of the keep operation. The family reads the camera's flash; these take what it read.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "camera/image/image_view.h"
#include "zarvex/status.h"

namespace zarvex::kept_shading {

inline constexpr size_t kTableSize = 768;
inline constexpr size_t kFirst64K = 0x10000;
// Where a camera (or a kept image) says it holds measured tables: "0" (or "@"), "d", "x".
inline constexpr uint32_t kMarkers[] = {0xFFD0, 0xFFE0, 0xFFF0};

// Distance of the table pointers from the header pointer H (big-endian words, one per table).
inline constexpr int kPointersStandard = 94;  // 5304, 5309, 5308
inline constexpr int kPointers5301 = 122;
inline constexpr int kPointers5303 = 88;

// True when the camera's flash (from address 0) carries the measured-tables marker.
bool CameraHasTables(ImageView flash);

// 4 when the camera's header chain says its chip keeps a fourth table (header 0x89 0x18 and
// bit 1 of the second byte where the chain ends), else 3.
int TableCountFromHeader(ImageView flash);

// Copies the camera's tables into the payload: the camera's pointers (from its first 64 KB,
// cameraFirst64K) give the sources, the payload's own the destinations. A payload shorter than
// 64 KB first becomes 64 KB: the camera's first 64 KB under the payload's bytes. Then the
// markers are set. A destination outside the payload leaves it unchanged: 0x8000FFFF.
Status CopyTables(std::vector<uint8_t>& payload, ImageView cameraFirst64K, int pointerDistance, int tableCount);

// The code-bank and prefixed families keep one 0xC00-byte block at the start of the shading
// sector S, marked "0", "d", "x" at S + 0xC00 in the camera. An image that expects it has
// "x", "d", "0" there; the block goes to 0x3000 of a "DZ" image, else to S, and the image's
// marker becomes "0", "d", "x". Answers whether the payload changed: a camera without the
// marker, an image without the placeholder, or a payload too short for the block or the
// marker leaves it as it was.
bool CopyBlock(std::vector<uint8_t>& payload, uint32_t shadingSector, ImageView cameraSector);

}  // namespace zarvex::kept_shading
