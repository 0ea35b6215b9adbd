/*
 * Binds a capture filter's control and topology to the camera record, verifies its extension unit,
 * reads the chip's IC identifier and recognises the chip. BindVerifyRecognise runs BindAndVerify,
 * which calls BindNodes for the UART and I2C nodes. A BindingStyle chooses the log line each step
 * prints, whether nodes bind before verification, after it or not at all, and whether the run is a
 * listing. A listing reads the location first, tolerates a failed IC read and ignores the
 * recognition result.
 */
#include "camera/device/device_binding.h"

#include <memory>

#include "camera/base/trace_log.h"
#include "camera/chip/chip_codes.h"
#include "camera/chip/isp_registers.h"
#include "camera/device/video_inputs.h"

namespace zarvex {
namespace {

constexpr StepLine Info(const char* text) { return {StepLine::Kind::kText, log_mask::kInfo, text}; }
constexpr StepLine Error(const char* text) { return {StepLine::Kind::kText, log_mask::kError, text}; }
constexpr StepLine kStatusAtTrace{StepLine::Kind::kStatusAtTrace};
constexpr StepLine kStatus{StepLine::Kind::kStatus};
constexpr StepLine kSilent{};

// kText logs the style's text at its mask, with `ic` as the only format argument (used by
// unknownIc's %X). The two status kinds log `s`, and kNone prints nothing.
void Say(const StepLine& line, Status s = status::kOk, unsigned ic = 0) {
  switch (line.kind) {
    case StepLine::Kind::kNone: break;
    case StepLine::Kind::kText: trace::Log(ZARVEX_STATEMENT, line.mask, line.text, ic); break;
    case StepLine::Kind::kStatusAtTrace:
      LOG_TRACE("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
      break;
    case StepLine::Kind::kStatus: LOG_STATUS(s); break;
  }
}

// The UART and I2C nodes answer through their own control references; a missing node is
// logged and tolerated.
void BindNodes(camera::kData& data, platform::CaptureFilter& filter, platform::KsTopology* topology) {
  ExtNode& uart = data.EnsureUart();
  ExtNode& i2c = data.EnsureI2c();
  for (ExtNode* node : {&uart, &i2c}) {
    std::shared_ptr<platform::KsControl> own;
    // Each node gets its own control from a separate query. A failed query leaves that node
    // without one and logs nothing.
    if (filter.QueryKsControl(&own) == status::kOk) node->SetControl(own);
  }
  if (uart.BindUART(topology) != status::kOk) LOG_DBG("UART node not found\r\n");
  if (i2c.BindI2C(topology) != status::kOk) LOG_DBG("I2C node not found\r\n");
}

// Gives pExt the filter's control and checks the extension unit, binding the nodes where the
// style says.
Status BindAndVerify(camera::kData& data, platform::CaptureFilter& filter, const BindingStyle& style) {
  ExtDevice& ext = data.EnsureExt();
  Say(style.checkDriver);
  // The old control is released before the query, so a failed query leaves no reference to the
  // previously examined device.
  ext.ReleaseControl();
  Say(style.queryControl);
  std::shared_ptr<platform::KsControl> control;
  if (Status s = filter.QueryKsControl(&control); s != status::kOk) {
    Say(style.controlFailed, s);
    return s;
  }
  Say(style.controlOk);
  ext.SetControl(control);
  Say(style.queryTopology);
  std::shared_ptr<platform::KsTopology> topology;
  if (Status s = filter.QueryTopology(&topology); s != status::kOk) {
    Say(style.topologyFailed, s);
    return s;
  }
  Say(style.topologyOk);
  if (style.nodes == BindingStyle::Nodes::kBeforeVerify) BindNodes(data, filter, topology.get());
  Say(style.verify);
  Status verified = VerifyDevice(&ext, topology.get());
  // With kAfterVerify the nodes are bound even when verification fails, and with kNone they are
  // never bound.
  if (style.nodes == BindingStyle::Nodes::kAfterVerify) BindNodes(data, filter, topology.get());
  // Only the log line depends on the failure; the verification status is returned either way.
  if (verified != status::kOk) Say(style.verifyFailed, verified);
  return verified;
}

}  // namespace

// Open by code: indented log lines, with the nodes bound after verification.
const BindingStyle kOpenByCodeBinding = {
    .nodes = BindingStyle::Nodes::kAfterVerify,
    .listing = false,
    .checkDriver = Info("  Check for UVC driver\r\n"),
    .queryControl = Info("  Query IKsControl\r\n"),
    .controlFailed = kStatusAtTrace,
    .controlOk = kSilent,
    .queryTopology = Info("  Query IKsTopologyInfo\r\n"),
    .topologyFailed = kSilent,
    .topologyOk = kSilent,
    .verify = Info("  Device verify\r\n"),
    .verifyFailed = Error("  Verification device fail\r\n"),
    .readingIc = Info("  Reading ISP\n"),
    .readIcFailed = Error("  Read IC fail.\r\n"),
    .recognizing = Info("  ISP Recognizing\n"),
    .unknownIc = Error("  Unknown IC (0x%X) \r\n"),
};

// Open by hub, port or location: the nodes are bound before verification.
const BindingStyle kOpenByPlaceBinding = {
    .nodes = BindingStyle::Nodes::kBeforeVerify,
    .listing = false,
    .checkDriver = Info("Check for UVC driver"),
    .queryControl = kSilent,
    .controlFailed = Info("QueryInterface IID_IKsControl fail"),
    .controlOk = Info("QueryInterface IID_IKsControl ok"),
    .queryTopology = kSilent,
    .topologyFailed = Info("QueryInterface m_pKsTopologyInfo fail"),
    .topologyOk = Info("QueryInterface m_pKsTopologyInfo ok"),
    .verify = kSilent,
    .verifyFailed = Error("Certifi device fail\r\n"),
    .readingIc = kSilent,
    .readIcFailed = Error("Read IC fail.\r\n"),
    .recognizing = kSilent,
    .unknownIc = Error("Unknown IC (0x%X) \r\n"),
};

// Camera count: no nodes are bound, bind failures log only their status, and the other steps are
// silent.
const BindingStyle kCountBinding = {
    .nodes = BindingStyle::Nodes::kNone,
    .listing = true,
    .checkDriver = kSilent,
    .queryControl = kSilent,
    .controlFailed = kStatus,
    .controlOk = kSilent,
    .queryTopology = kSilent,
    .topologyFailed = kStatus,
    .topologyOk = kSilent,
    .verify = kSilent,
    .verifyFailed = kStatus,
    .readingIc = kSilent,
    .readIcFailed = kSilent,
    .recognizing = kSilent,
    .unknownIc = kSilent,
};

Status BindVerifyRecognise(camera::kData& data, platform::CaptureFilter& filter, const std::string& path,
                           const BindingStyle& style, DeviceLocation* location) {
  if (Status s = BindAndVerify(data, filter, style); s != status::kOk) return s;
  if (style.listing) {
    // In a listing the location is read before the IC, and a failure here ends the run.
    if (Status s = Get_information_OS_By_DevicePath(location, path.c_str()); s != status::kOk) {
      LOG_STATUS(s);
      return s;
    }
  }
  Say(style.readingIc);
  uint8_t ic = 0;
  if (Status s = data.ReadRegister(isp_reg::kIcIdentifier, &ic); s != status::kOk) {
    if (!style.listing) {
      Say(style.readIcFailed, s);
      return s;
    }
    // The recognition step below then runs with an IC identifier of 0.
    ic = 0;  // the count lists the device all the same
  }
  Say(style.recognizing);
  // Outside a listing the location is filled just before recognition, and its status is ignored.
  if (!style.listing) Get_information_OS_By_DevicePath(location, path.c_str());
  const Status recognized = data.RecognizeISP(ic, location->VID, location->PID, location->REV);
  // A listing succeeds even when recognition fails or leaves the chip unrecognised.
  if (style.listing) return status::kOk;
  // A successful recognition that still leaves kNotRecognised counts as a failure and returns
  // kFail. A failed recognition returns its own status.
  if (recognized != status::kOk || data.pExt()->ChipCode == chip_code::kNotRecognised) {
    Say(style.unknownIc, status::kOk, ic);
    return recognized != status::kOk ? recognized : status::kFail;
  }
  return status::kOk;
}

}  // namespace zarvex
