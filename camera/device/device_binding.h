// The sequence every camera open and the camera count run on a chosen video input: give the
// transport objects the filter's control, check the extension unit (VerifyDevice), bind the
// UART and I2C nodes, read the IC identifier and recognise the chip. The three callers differ
// only in their log lines and in a few choices, which one BindingStyle row each names.
#pragma once
#include <string>

#include "camera/device/camera_kdata.h"
#include "camera/device/device_location.h"
#include "platform/capture.h"
#include "zarvex/status.h"

namespace zarvex {

// One log line of a step: nothing, a text at a mask, or the failing status with its system
// text ("[0x%X] %s\r\n") at the trace mask alone or at the error and trace masks.
struct StepLine {
  enum class Kind { kNone, kText, kStatusAtTrace, kStatus };
  Kind kind = Kind::kNone;
  int mask = 0;
  const char* text = nullptr;
};

struct BindingStyle {
  enum class Nodes { kNone, kBeforeVerify, kAfterVerify };
  Nodes nodes;
  // The count needs the device's location before the chip (a device without one is not
  // listed) and lists a device whose chip cannot be read; the opens need the chip.
  bool listing;
  StepLine checkDriver, queryControl, controlFailed, controlOk;
  StepLine queryTopology, topologyFailed, topologyOk;
  StepLine verify, verifyFailed;
  StepLine readingIc, readIcFailed;
  StepLine recognizing, unknownIc;  // unknownIc takes the IC identifier
};

// The open by chip code and index, the opens by hub and port or by location, and the count.
extern const BindingStyle kOpenByCodeBinding;
extern const BindingStyle kOpenByPlaceBinding;
extern const BindingStyle kCountBinding;

// Runs the sequence on `data` for the device at `path`; `location` gets the device's location
// record. 0 when the chip is recognised (for the count: when the device is listed).
Status BindVerifyRecognise(camera::kData& data, platform::CaptureFilter& filter, const std::string& path,
                           const BindingStyle& style, DeviceLocation* location);

}  // namespace zarvex
