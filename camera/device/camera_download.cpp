// The camera's download. Not built yet.
#include "zarvex/camera.h"

namespace zarvex {

Status camera::Download_FW(const uint8_t*, size_t, uint8_t, int, int, uint8_t*, uint8_t*, int, int, ProgressCallback,
                           const uint8_t*) {
  return status::kNotImplemented;
}

}  // namespace zarvex
