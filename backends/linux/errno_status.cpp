/*
 * Turns the errno of a failed call into the library's status. For access, device-I/O and
 * unexpected failures it first records a readable reason through NoteStatusDetail.
 * Win32ErrorOfErrno does the same for the hub driver's numeric errors, telling apart only access
 * failures from all others.
 */
#include "backends/linux/errno_status.h"

#include <cerrno>
#include <cstring>

#include "platform/os/status_detail.h"

namespace zarvex::platform::linux_backend {
namespace {

constexpr uint32_t kErrorAccessDenied = 5;

// The node's name, followed by the steps to install the udev rule and replug the camera.
std::string AccessText(const std::string& what) {
  return what + ": permission denied. Install the udev rule " + kUdevRuleName +
         " (sudo cmake --install <build>, or copy packaging/udev/" + kUdevRuleName +
         " to /etc/udev/rules.d/), then unplug the camera and plug it in again; see docs/linux.md";
}

std::string SystemText(int err, const std::string& what) { return what + ": " + std::strerror(err); }

}  // namespace

hr::Status StatusOfErrno(int err, Call call, const std::string& what) {
  switch (err) {
    case 0: return hr::kOk;
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN: return hr::kDeviceGone;
    // For example, ENOENT from kOpen gives kDeviceGone, while the same errno from kControlQuery
    // gives kNotFound.
    case ENOENT: return call == Call::kOpen ? hr::kDeviceGone : hr::kNotFound;
    case EBUSY:
    // Busy and try-again refusals map to kNotReady with no reason recorded.
    case EAGAIN: return hr::kNotReady;
    case EACCES:
    case EPERM: NoteStatusDetail(hr::kAccessDenied, AccessText(what)); return hr::kAccessDenied;
    // The device refused the request (a stall, a wrong length or an unsupported request):
    // as a stalled control request is reported elsewhere.
    case EPIPE:
    case ENOBUFS:
    case EBADRQC:
    case ERANGE:
    case EILSEQ:
    case EREMOTE: NoteStatusDetail(hr::kIoDevice, SystemText(err, what)); return hr::kIoDevice;
    // Any other errno keeps the system's strerror text after the node's name.
    default: NoteStatusDetail(hr::kFail, SystemText(err, what)); return hr::kFail;
  }
}

uint32_t Win32ErrorOfErrno(int err, const std::string& what) {
  if (err == EACCES || err == EPERM) {
    NoteStatusDetail(static_cast<hr::Status>(kErrorAccessDenied), AccessText(what));
    return kErrorAccessDenied;
  }
  NoteStatusDetail(static_cast<hr::Status>(hr::kErrorGenFailure), SystemText(err, what));
  return hr::kErrorGenFailure;
}

}  // namespace zarvex::platform::linux_backend
