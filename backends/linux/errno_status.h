// What a failed system call of the backend means to the library: its status, and for the
// failures a person must act on, a reason noted beside it (platform/os/status_detail.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/hresult.h"

namespace zarvex::platform::linux_backend {

// Opening a node, or asking a control of an open one: a missing node is a camera that left,
// while uvcvideo answers ENOENT to a query for a unit or control the camera does not have.
enum class Call { kOpen, kControlQuery };

inline constexpr const char* kUdevRuleName = "70-zarvex.rules";

// `what` names the node ("/dev/video0") for the reason's text.
hr::Status StatusOfErrno(int err, Call call, const std::string& what);

// The hub driver's Win32 error for a failed usbfs open or transfer (the reason noted alike).
uint32_t Win32ErrorOfErrno(int err, const std::string& what);

}  // namespace zarvex::platform::linux_backend
