// The sector engine's primitives shared by every family core: the flash-type check, the erase
// of one 4 KB sector and the read of one sector.
#include <cstring>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/link/xu_controls.h"

namespace zarvex {

bool MyCoreExtBase::CheckFlashType(uint8_t flashType) {
  if (flashType <= kLastFlashType) return true;
  LOG_ERR("CHKInputFlashType error.");
  return false;
}

Status MyCoreExtBase::SectorErase(uint32_t sector) {
  if (!CheckExt()) return status::kPointer;
  return SetAddress(xu::XU_SF_SECTOR_ERASE, sector * kSectorSize);
}

Status MyCoreExtBase::Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType) {
  LOG_DBG("In Upload_Sector()");
  if (!CheckExt()) return status::kPointer;
  if (!out) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (!CheckFlashType(flashType) || UpdateFlashCommand(flashType) != status::kOk) return status::kBadFlashType;
  const uint32_t start = (sector & 0xFFFFFF) * kSectorSize;
  // The range reader copies whole transfer blocks at their flash offsets; only the sector is
  // handed back, and only when the whole read succeeded.
  std::vector<uint8_t> scratch(start + kSectorSize, 0xFF);
  const Status s = BasicUploadSF(scratch, flashType, start, start + kSectorSize, nullptr);
  if (s == status::kOk) std::memcpy(out, scratch.data() + start, kSectorSize);
  return s;
}

}  // namespace zarvex
