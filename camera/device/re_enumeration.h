// Finding a camera again after a restart that took it off the bus: it comes back as a new
// device on the same hub port, so it is reopened by hub id and port.
#pragma once
#include <cstdint>

#include "zarvex/camera.h"

namespace zarvex {

// Closes the camera, waits `settleMs`, then makes up to `attempts` opens by the location's hub id and
// port with `pauseMs` after each failed one. The status of the last open; after ten failures
// the camera stays closed (hand null). A location without hub id or port is refused with
// 0x80070057 before anything is closed.
Status ReEnumerate(camera& cam, const DeviceLocation& location, uint32_t settleMs, uint32_t pauseMs,
                   int attempts = 10);
inline constexpr uint32_t kReEnumerateSettleMs = 2000;
inline constexpr uint32_t kReEnumeratePauseMs = 500;

// The log lines of the code-bank chips' decision, in the reset's own words or in those of the
// download preparation.
struct ReEnumerationTexts {
  const char* noReEnumeration;
  const char* classC2;
  const char* classC3;
  const char* classC4;
  const char* classC5;
  const char* skip;
  const char* reEnumerate;
};
extern const ReEnumerationTexts kResetReEnumerationTexts;
extern const ReEnumerationTexts kPreparationReEnumerationTexts;

// After a code-bank chip's switch to its ROM: the setting DEBUG NoReEnum = 1 only waits; class
// C2 (0x20DD bits 1..0 = 3) is always re-found; classes C3..C5 are left in place when 0x20DC
// was 1 (a wait), and re-found otherwise. `soFar` stands on the paths that do not re-find.
Status ReEnumerationDecision(camera& cam, const DeviceLocation& location, uint8_t reg20DC, uint8_t reg20DD,
                             Status soFar, const ReEnumerationTexts& texts);

}  // namespace zarvex
