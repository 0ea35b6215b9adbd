// The family download procedure. Not built yet.
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

Status MyCoreExtBase::Download_FW(uint8_t*, uint32_t, uint8_t, int, int, uint8_t*, uint8_t*, int, int,
                                  EraseProgressCallback, const uint8_t*) {
  return status::kNotImplemented;
}

}  // namespace zarvex
