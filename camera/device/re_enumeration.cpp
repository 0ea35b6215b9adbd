/*
 * Decides whether a code-bank chip that switched to its ROM must be found again on the bus, and
 * does the finding. ReEnumerationDecision checks a debug setting and the chip's class bits, then
 * either waits in place and passes on the status it was given, or calls ReEnumerate. ReEnumerate
 * closes the camera and reopens it by hub id and port until an open succeeds or the attempts run
 * out. The two text sets change only the log lines.
 */
#include "camera/device/re_enumeration.h"

#include "camera/base/library_settings.h"
#include "camera/base/trace_log.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint32_t kInPlaceWaitMs = 1000;  // a switch that stays on the bus is ready within it

}  // namespace

const ReEnumerationTexts kResetReEnumerationTexts = {"NO RE-ENUM.\r\n", "<=C2\r\n", "C3.\r\n", "C4.\r\n",
                                                     "C5.\r\n",         "SKIP RE-ENUM.\r\n", "RE-ENUM.\r\n"};
const ReEnumerationTexts kPreparationReEnumerationTexts = {"NO RE-ENUM\r\n", "C2\r\n", "C3\r\n", "C4\r\n",
                                                           "C5\r\n",         "SKIP RE-ENUM\r\n", "RE-ENUM\r\n"};

Status ReEnumerate(camera& cam, const DeviceLocation& location, uint32_t settleMs, uint32_t pauseMs, int attempts) {
  // Without a hub and port no reopen can succeed: closing would only lose a working camera.
  if (!location.hubId[0] || location.port == 0) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  cam.Close();
  platform::Sleep(settleMs);
  // kFail stays the result only when attempts is zero or less, because the loop then never tries
  // an open.
  Status s = status::kFail;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    s = cam.VantrelCam_Init_Hub_Port(location.hubId, location.port);
    if (s == status::kOk) break;
    platform::Sleep(pauseMs);
  }
  return s;
}

Status ReEnumerationDecision(camera& cam, const DeviceLocation& location, uint8_t reg20DC, uint8_t reg20DD,
                             Status soFar, const ReEnumerationTexts& texts) {
  if (LibrarySetting("DEBUG", "NoReEnum") == 1) {
    LOG_DBG("%s", texts.noReEnumeration);
    platform::Sleep(kInPlaceWaitMs);
    return soFar;
  }
  // Bits 1..0 of 0x20DD pick the class: 3 is C2, 2 is C3, 1 is C4 and 0 is C5. For example, 0x06 &
  // 3 = 2 logs classC3.
  const int cls = reg20DD & 3;
  if (cls == 3) {
    LOG_DBG("%s", texts.classC2);
  } else {
    LOG_DBG("%s", cls == 0 ? texts.classC5 : cls == 1 ? texts.classC4 : texts.classC3);
    if (reg20DC == 1) {
      LOG_DBG("%s", texts.skip);
      platform::Sleep(kInPlaceWaitMs);
      return soFar;
    }
  }
  LOG_DBG("%s", texts.reEnumerate);
  // Reopening replaces soFar: the caller gets the status of the last open, not the status it
  // passed in.
  const Status s = ReEnumerate(cam, location, kReEnumerateSettleMs, kReEnumeratePauseMs);
  if (s != status::kOk) LOG_STATUS(s);
  return s;
}

}  // namespace zarvex
