/*
 * Keeps the per-camera record's transport objects. Each Ensure method creates its object on the
 * first call and points the device context at it on every call. ReleaseDeviceReferences drops the
 * per-device control references, the filter and the custom-property flag, but keeps the objects
 * for the next device.
 */
#include "camera/device/camera_kdata.h"

#include "camera/base/trace_log.h"
#include "camera/chip/chip_recognition.h"

namespace zarvex {

camera::kData::~kData() { CDebugMessage::Destroy(); }

Status camera::kData::RecognizeISP(uint8_t ic, uint16_t vid, uint16_t pid, uint16_t rev) {
  return RecognizeChip(*this, ic, vid, pid, rev);
}

ExtDevice& camera::kData::EnsureExt() {
  if (!ext_) ext_ = std::make_unique<ExtDevice>();
  Device().pExt = ext_.get();
  return *ext_;
}

ExtNode& camera::kData::EnsureUart() {
  if (!uart_) uart_ = std::make_unique<ExtNode>();
  Device().pUart = uart_.get();
  return *uart_;
}

ExtNode& camera::kData::EnsureI2c() {
  if (!i2c_) i2c_ = std::make_unique<ExtNode>();
  Device().pI2c = i2c_.get();
  return *i2c_;
}

void camera::kData::ReleaseDeviceReferences() {
  Device().customPropertyPresent = false;
  Device().filter.reset();
  if (ext_) ext_->ReleaseControl();
  if (uart_) uart_->ReleaseControl();
  if (i2c_) i2c_->ReleaseControl();
}

}  // namespace zarvex
