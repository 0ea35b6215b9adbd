/*
 * Thin steps over the capture service for opening and counting cameras. ListVideoInputs fills the
 * caller's list, ReadDevicePath and ReadFriendlyName read properties of one input, and
 * IsUsbDevicePath filters by path. VerifyDevice adjusts the driver type of an ExtDevice and binds
 * its extension-unit controls, keeping the last bind failure as its result.
 */
#include "camera/device/video_inputs.h"

#include <algorithm>
#include <cctype>

#include "camera/base/trace_log.h"
#include "platform/services.h"

namespace zarvex {

Status ListVideoInputs(std::vector<std::shared_ptr<platform::VideoInputMoniker>>* inputs) {
  // The list is cleared first, so the caller sees an empty list after any failure.
  inputs->clear();
  platform::CaptureSystem* capture = platform::GetServices().capture;
  if (!capture) return status::kNoVideoInputs;
  Status s = capture->EnumerateVideoInputs(inputs);
  // An enumeration that succeeds but finds nothing still counts as kNoVideoInputs.
  return s == status::kOk && !inputs->empty() ? status::kOk : status::kNoVideoInputs;
}

Status ReadDevicePath(platform::VideoInputMoniker& moniker, std::string* path) {
  Status s = moniker.ReadProperty("DevicePath", path);
  if (s != status::kOk) return s;
  if (path->size() > 256) path->resize(256);
  std::transform(path->begin(), path->end(), path->begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return status::kOk;
}

Status ReadFriendlyName(platform::VideoInputMoniker& moniker, std::string* name) {
  return moniker.ReadProperty("FriendlyName", name);
}

bool IsUsbDevicePath(const std::string& path) {
  if (path.size() < 7) return false;
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  // Only the case of these three letters is folded: a path beginning "\\?\USB#" passes and one
  // beginning "\\?\HID#" does not.
  return lower(path[4]) == 'u' && lower(path[5]) == 's' && lower(path[6]) == 'b';
}

Status VerifyDevice(ExtDevice* pExt, platform::KsTopology* topology) {
  if (!pExt || !topology) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  // A dt of 3 becomes 2 and a dt of 0 becomes 1; any other value is left as it is.
  if (pExt->dt == 3) {
    pExt->dt = 2;
    LOG_INF("Device is belong to UVC");
  } else if (pExt->dt == 0) {
    pExt->dt = 1;
    LOG_INF("pExt->dt = VantrelAV");
  }
  // Each failed bind overwrites result and the later binds are still tried, so the status returned
  // is that of the last failure.
  Status result = status::kOk;
  if (Status s = pExt->BindXU(topology, 2, 2); s != status::kOk) {
    LOG_WRN("0x%X != 2\n", static_cast<unsigned>(s));
    result = s;
  }
  if (Status s = pExt->BindXU(topology, 3, 1); s != status::kOk) {
    LOG_WRN("0x%X != 1\n", static_cast<unsigned>(s));
    result = s;
  }
  Status s10 = pExt->BindXU(topology, 10, 1024);
  // Control 15 at 1024 is tried only when control 10 bound. A failure of either falls back to 15
  // at 4096, then to 23 at 4096, and only a failure of that last fallback reaches result.
  Status s15 = s10 == status::kOk ? pExt->BindXU(topology, 15, 1024) : s10;
  if (s15 != status::kOk) {
    LOG_WRN("0x%X != 1024\n", static_cast<unsigned>(s15));
    Status s4k = pExt->BindXU(topology, 15, 4096);
    if (s4k != status::kOk) {
      LOG_WRN("0x%X != 4096\n", static_cast<unsigned>(s4k));
      s4k = pExt->BindXU(topology, 23, 4096);
      if (s4k != status::kOk) {
        LOG_WRN("0x%X != 4096\n", static_cast<unsigned>(s4k));
        result = s4k;
      }
    }
  }
  return result;
}

}  // namespace zarvex
