// The dump worker body: the whole flash into "Dump.bin" in the program directory.
#include <algorithm>
#include <cstdio>

#include "app/operations/operations.h"
#include "app/reporting/result_codes.h"
#include "platform/os/paths.h"
#include "platform/os/replace_file.h"

namespace zarvex::app {
namespace {

constexpr uint8_t kUnknownFlashStandIn = 0x2C;
constexpr uint32_t kUnknownFlashSize = 0x40000;  // 2 Mbit
constexpr uint32_t kMinimumDump = 0x10000;       // the library always reads at least this much

std::string DumpFilePath() { return platform::ProgramDirectory() + "/Dump.bin"; }

}  // namespace

int Operations::DumpBody() {
  if (!cameras_.Current()) {
    text_ += "No Camera\r\n";
    return Finish(result::kDeviceNotFound);
  }
  uint8_t type = 0;
  if (Camera().Get_FlashType(&type) != status::kOk || type == 0) {
    text_ += "Unknown flash type! \r\n";
    log_.Append("[WARNING] Unknown flash type! \r\n");
    type = kUnknownFlashStandIn;
  }
  uint32_t size = 0;
  if (Camera().Get_FlashSize(type, &size) != status::kOk || size == 0) {
    log_.Append("Unknown flash size, dump 2Mbit \r\n");
    size = kUnknownFlashSize;
  }
  char line[64];
  std::snprintf(line, sizeof line, "FW Uploading...(%.1f KB) \r\n", static_cast<double>(size) / 1024);
  log_.Append(line);

  // The library fills at least 64 KB whatever the flash's size.
  std::vector<uint8_t> flash(std::max(size, kMinimumDump), 0);
  int code = result::kDumpFail;
  Status s = Camera().Upload_Sector(flash.data(), 0, type);
  if (s == status::kOk) {
    s = Camera().Upload_FW(flash.data(), type, size, nullptr);
    log_.Append("\r\n");
  }
  if (s != status::kOk) {
    text_ += "upload FW fail.\r\n";
  } else if (platform::ReplaceFile(DumpFilePath(), flash.data(), size) != 0) {
    // Written whole through a scratch file: a failed write leaves an earlier dump as it was.
    text_ += "Cannot open Dump.bin.\r\n";
  } else {
    log_.Append("Save to Dump.bin ok\r\n");
    code = result::kSuccess;
  }
  surface_.ShowStatus(static_cast<uint32_t>(s));
  return Finish(code);
}

}  // namespace zarvex::app
