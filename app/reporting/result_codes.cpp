/*
 * Gives each result code its caption text and converts a code into the process exit status.
 */
#include "app/reporting/result_codes.h"

namespace zarvex::app {

const char* ResultText(int code) {
  switch (code) {
    case result::kSuccess: return "Success";
    case result::kDownloadFail: return "Download fail";
    case result::kDumpFail: return "Dump fail";
    case result::kEraseFail: return "Erase fail";
    case result::kDeviceLost: return "Device lost";
    case result::kDevicePreviewing: return "Device previewing";
    case result::kUnknownIc: return "Unknown IC";
    case result::kUnknownFlashType: return "Unknown flash type";
    case result::kFlashUnlockFail: return "Flash unlock fail";
    case result::kFwLoadFail: return "FW load fail";
    case result::kDeviceProtected: return "Device has been protected";
    case result::kUpdateStringFail: return "Update string fail";
    case result::kDeviceNotFound: return "Device not found";
    case result::kPreviewError: return "Preview error";
    case result::kNoShopFloorInput: return "Cannot find Manufacturer in EMES folder";
    case result::kUnknownError: return "Unknown error";
    case result::kUserAbort: return "User abort";
    // Code 30 has no case here, so its caption is the empty text.
    default: return "";
  }
}

int ExitStatusFor(int code) {
  if (code == result::kSuccess) return 0;
  // For example, 0x5566 exits 102, 30 exits 30 and -1 exits 255. A code of 256 would otherwise
  // exit 0, so it exits 255.
  int low = static_cast<int>(static_cast<unsigned>(code) & 0xFFu);
  return low == 0 ? 255 : low;
}

}  // namespace zarvex::app
