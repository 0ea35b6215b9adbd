/*
 * Carries a camera's lens-shading calibration into an image payload. CameraHasTables and
 * TableCountFromHeader judge the camera's flash. CopyTables then moves the pointer-addressed
 * tables and sets the markers that CameraHasTables looks for, while CopyBlock moves the single
 * block used by the sector-based families.
 */
#include "camera/image/kept_shading.h"

#include <algorithm>

namespace zarvex::kept_shading {
namespace {

using Pos = ImageView::Pos;

constexpr size_t kBlockSize = 0xC00;
constexpr uint32_t kDZBlock = 0x3000;

void SetMarkers(uint8_t* bytes) {
  bytes[kMarkers[0]] = '0';
  bytes[kMarkers[1]] = 'd';
  bytes[kMarkers[2]] = 'x';
}

}  // namespace

bool CameraHasTables(ImageView flash) {
  const uint8_t first = flash.At(kMarkers[0]);
  // '@' is accepted as the first marker as well as the '0' that SetMarkers writes.
  return (first == '0' || first == '@') && flash.At(kMarkers[1]) == 'd' && flash.At(kMarkers[2]) == 'x';
}

int TableCountFromHeader(ImageView flash) {
  if (!flash.Matches(0, {0x89, 0x18})) return 3;
  // This follows three pointer hops from offset 4; a chain ending past the view reads 0xFF, whose
  // bit 1 gives 4 tables.
  const Pos chainEnd = flash.Be16(flash.Be16(flash.Be16(4)));
  return (flash.At(chainEnd + 1) & 0x02) != 0 ? 4 : 3;
}

Status CopyTables(std::vector<uint8_t>& payload, ImageView cameraFirst64K, int pointerDistance, int tableCount) {
  // The work is done on a copy, so a failed destination check leaves the payload as it was.
  std::vector<uint8_t> kept = payload;
  // The markers lie at the top of the first 64 KB: a shorter payload is completed from the
  // camera's own flash so that every marker lies inside it.
  if (kept.size() < kFirst64K) {
    std::vector<uint8_t> completed(kFirst64K);
    cameraFirst64K.CopyOut(0, completed.data(), completed.size());
    std::copy(kept.begin(), kept.end(), completed.begin());
    kept = std::move(completed);
  }
  const ImageView image{kept};
  // The pointer tables lie pointerDistance past the header word at 4: H = 0x0100 with the standard
  // 94 gives 0x015E.
  const Pos cameraPointers = cameraFirst64K.Be16(4) + pointerDistance;
  const Pos imagePointers = image.Be16(4) + pointerDistance;
  for (int t = 0; t < tableCount; ++t) {
    const Pos source = cameraFirst64K.Be16(cameraPointers + 2 * t);
    const Pos destination = image.Be16(imagePointers + 2 * t);
    // Each destination must fit a whole 768-byte table inside the copy, which may have been
    // enlarged.
    if (static_cast<size_t>(destination) + kTableSize > kept.size()) return status::kUnexpected;
    cameraFirst64K.CopyOut(source, kept.data() + destination, kTableSize);
  }
  SetMarkers(kept.data());
  payload = std::move(kept);
  return status::kOk;
}

bool CopyBlock(std::vector<uint8_t>& payload, uint32_t shadingSector, ImageView cameraSector) {
  if (!cameraSector.Matches(kBlockSize, "0dx")) return false;
  const ImageView image{payload};
  const Pos marker = Pos{shadingSector} + kBlockSize;
  if (!image.Matches(marker, "xd0")) return false;  // also false when the payload ends before it
  // A "DZ" mark at 0x100 sends the block to 0x3000 instead of the sector's start.
  const uint32_t destination = image.Matches(0x100, "DZ") ? kDZBlock : shadingSector;
  if (size_t{destination} + kBlockSize > payload.size()) return false;
  cameraSector.CopyOut(0, payload.data() + destination, kBlockSize);
  // The image's "xd0" placeholder becomes the camera's "0dx".
  std::copy_n("0dx", 3, payload.begin() + marker);
  return true;
}

}  // namespace zarvex::kept_shading
