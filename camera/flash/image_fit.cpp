/*
 * Compares an image size with the flash size the engine reports for the type, refusing only an
 * image larger than a known, nonzero size.
 */
#include "camera/flash/image_fit.h"

#include "camera/base/trace_log.h"
#include "camera/flash/flash_parts.h"
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

Status CheckImageFitsFlash(MyCoreExtBase& engine, uint8_t flashType, uint32_t size) {
  uint32_t flashSize = 0;
  char name[kFlashNameCapacity] = {};
  if (engine.GetFlashSizeAndName(flashType, &flashSize, name) != status::kOk || flashSize == 0) return status::kOk;
  // Equal sizes fit: an image of 0x10000 bytes passes on a 0x10000-byte part.
  if (size <= flashSize) return status::kOk;
  LOG_ERR("Image of %u bytes does not fit the %u-byte flash\r\n", size, flashSize);
  return status::kInvalidArg;
}

}  // namespace zarvex
