// The device context of an opened camera: what the open bound and read. The camera's state
// record owns one; its family cores borrow it, so every core sees the same camera at all times.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "camera/link/ext_node.h"
#include "platform/capture.h"

namespace zarvex {

struct DeviceContext {
  static constexpr size_t kTextSize = 260;
  static constexpr uint16_t kUnknownUsbId = 0xFEFE;

  // The transport objects; the state record owns them, the context only points at them.
  ExtDevice* pExt = nullptr;
  ExtNode* pUart = nullptr;
  ExtNode* pI2c = nullptr;
  // The USB identity that recognition read.
  uint16_t VID = kUnknownUsbId;
  uint16_t PID = kUnknownUsbId;
  uint16_t REV = kUnknownUsbId;
  char devicePath[kTextSize] = {};    // lower-cased "DevicePath"
  char friendlyName[kTextSize] = {};  // "FriendlyName"
  std::shared_ptr<platform::CaptureFilter> filter;
  bool customPropertyPresent = false;  // the vendor driver's custom property interface
};

}  // namespace zarvex
