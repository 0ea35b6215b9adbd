#include "camera/base/trace_log.h"
#include "camera/flash/family_download.h"

namespace zarvex {

Status DownloadCodeSlots(FamilyDownload&, int, int, const uint8_t*) { return status::kNotImplemented; }

}  // namespace zarvex
