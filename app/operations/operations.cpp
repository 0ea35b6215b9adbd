#include "app/operations/operations.h"

#include "app/reporting/result_codes.h"

namespace zarvex::app {

int Operations::Fail(int code, const std::string& text) {
  log_.Append(text);
  shopFloor_.WriteResult(code);
  return code;
}

int Operations::Unavailable(const char* operation, int code) {
  return Fail(code, std::string(operation) + " is not available in this build of the station.\r\n");
}

int Operations::Download() {
  // The image is checked before the camera: a line without a camera still learns its image is bad.
  if (!cameras_.Image().Loaded()) return Fail(result::kFwLoadFail, "Fail, please load binary first.\r\n");
  if (!cameras_.Current()) return Fail(result::kDeviceNotFound, "Fail, device not found.\r\n");
  return Unavailable("Download", result::kDownloadFail);
}

int Operations::Dump() {
  log_.Append("Start Dump Flash\r\n");
  if (!cameras_.Current()) return Fail(result::kDeviceNotFound, "No Camera\r\n");
  return Unavailable("Dump", result::kDumpFail);
}

int Operations::Erase() {
  log_.Append("Start Erase Flash\r\n");
  if (!cameras_.Current()) return Fail(result::kDeviceNotFound, "No Camera\r\n");
  return Unavailable("Erase", result::kEraseFail);
}

}  // namespace zarvex::app
