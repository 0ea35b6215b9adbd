// The station's result codes: the outcome of the last check or operation, the caption of the
// result bar, the text of the PASS/NG file and the exit code of an unattended run.
#pragma once
#include <string>

namespace zarvex::app {

namespace result {
inline constexpr int kSuccess = 0;
inline constexpr int kDownloadFail = 1;
inline constexpr int kDumpFail = 2;
inline constexpr int kEraseFail = 3;
inline constexpr int kDeviceLost = 4;
inline constexpr int kDevicePreviewing = 5;
inline constexpr int kUnknownIc = 6;
inline constexpr int kUnknownFlashType = 7;
inline constexpr int kFlashUnlockFail = 8;
inline constexpr int kFwLoadFail = 9;
inline constexpr int kDeviceProtected = 10;
inline constexpr int kUpdateStringFail = 11;
inline constexpr int kVidPidMismatch = 30;
inline constexpr int kDeviceNotFound = 31;
inline constexpr int kPreviewError = 100;
inline constexpr int kNoShopFloorInput = 101;
inline constexpr int kUnknownError = 0x5566;
inline constexpr int kUserAbort = 0x5567;
}  // namespace result

// The text of a code; every code without one has the empty text.
const char* ResultText(int code);

// The process exit status of an unattended run that ends with `code`. The system keeps only
// eight bits of it, so the status is the code's low byte, except that a failure whose low byte
// is 0 exits 255: a failed run never looks like a success. Result.txt keeps the whole code.
int ExitStatusFor(int code);

}  // namespace zarvex::app
