/*
 * Maps a result code to the result bar's caption and colours. Success gets green with black text,
 * the listed failure codes get red with white, and user abort gets blue with white. Every other
 * code, such as 4, 5, 11, 30 or 100, gets the grey idle bar on light grey with the system's text
 * colour. showPercent stays false in every case.
 */
#include "app/reporting/result_bar.h"

#include "app/reporting/result_codes.h"

namespace zarvex::app {
namespace {

constexpr uint32_t kGreen = 0x00FF00, kRed = 0xFF0000, kBlue = 0x0000FF;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr uint32_t kIdleBar = 0x646464, kIdleBackground = 0xD2D2D2;

bool IsFailure(int code) {
  switch (code) {
    case result::kDownloadFail: case result::kDumpFail: case result::kEraseFail: case result::kUnknownIc:
    case result::kUnknownFlashType: case result::kFlashUnlockFail: case result::kFwLoadFail:
    case result::kDeviceProtected: case result::kDeviceNotFound: case result::kNoShopFloorInput:
    case result::kUnknownError:
      return true;
    default:
      return false;
  }
}

}  // namespace

ResultBar ResultBarFor(int code) {
  ResultBar bar;
  bar.caption = ResultText(code);
  if (code == result::kSuccess) {
    bar.bar = kGreen;
    bar.text = kBlack;
  } else if (IsFailure(code)) {
    bar.bar = kRed;
    bar.text = kWhite;
  } else if (code == result::kUserAbort) {
    bar.bar = kBlue;
    bar.text = kWhite;
  } else {
    bar.bar = kIdleBar;
    // Only the idle case sets a background; the others leave it empty, which means the system's
    // colour.
    bar.background = kIdleBackground;
  }
  return bar;
}

}  // namespace zarvex::app
