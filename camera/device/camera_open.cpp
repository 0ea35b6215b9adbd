// Opening a camera: by chip code and index over the camera list, by hub and port, or by
// location text. Each binds the device's extension unit, checks it and recognises the chip
// through the one binding sequence (device_binding.h); the cores borrow the bound context.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "zarvex/camera.h"
#include "camera/base/trace_log.h"
#include "camera/chip/chip_codes.h"
#include "camera/chip/chip_traits.h"
#include "camera/device/camera_finder.h"
#include "camera/device/camera_kdata.h"
#include "camera/device/device_binding.h"
#include "camera/device/video_inputs.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint16_t kLpml1Register = 0x2501;
constexpr uint16_t kLpml1Vendor = 0x3C71;
constexpr uint8_t kLpml1ProductHigh = 0x0B;

// Some chips of one customer boot with a low-power mode that must be switched off.
Status CheckLpml1(camera::kData& data) {
  LOG_DBG("Check LPML1\r\n");
  DeviceLocation location;
  GetCameraInformationOS(data.Device().devicePath, data.Device().friendlyName, &location, nullptr);
  if (location.VID != kLpml1Vendor || (location.PID >> 8) != kLpml1ProductHigh) return status::kOk;
  LOG_DBG("Disable LPML1.\r\n");
  uint8_t value = 0;
  if (Status s = data.ReadRegister(kLpml1Register, &value); s != status::kOk) return s;
  if (value == 0) return status::kOk;
  Status s = data.WriteRegister(kLpml1Register, 0);
  platform::Sleep(10);
  return s;
}

// The open by code, one video input at a time. Each step answers false when the input is
// given up, after setting `result` where the step has a status of its own.
class OpenByCode {
 public:
  OpenByCode(camera::kData& data, char code, const CameraEntry* entry) : data_(data), code_(code), entry_(entry) {}

  // True when the camera at this input is opened.
  bool Examine(platform::VideoInputMoniker& moniker);

  // Without a failure of its own, an open that saw only non-USB devices still fails.
  Status result = status::kFail;

 private:
  bool BindFilter(platform::VideoInputMoniker& moniker, std::shared_ptr<platform::CaptureFilter>* filter);
  bool ReadUsbPath(platform::VideoInputMoniker& moniker, std::string* path);
  bool IsTheListedCamera(const std::string& path);
  bool TakeNames(platform::VideoInputMoniker& moniker, const std::string& path);
  void CheckCustomProperty(platform::CaptureFilter& filter);
  bool TakeIfWanted();

  camera::kData& data_;
  const char code_;
  const CameraEntry* const entry_;  // the listed camera, or none: the first suitable one
};

bool OpenByCode::Examine(platform::VideoInputMoniker& moniker) {
  LOG_INF("Enum loop : \r\n");
  data_.Device().filter.reset();
  std::shared_ptr<platform::CaptureFilter> filter;
  std::string path;
  if (!BindFilter(moniker, &filter) || !ReadUsbPath(moniker, &path) || !IsTheListedCamera(path) ||
      !TakeNames(moniker, path))
    return false;
  data_.Device().filter = filter;
  CheckCustomProperty(*filter);
  DeviceLocation location;
  if (Status s = BindVerifyRecognise(data_, *filter, path, kOpenByCodeBinding, &location); s != status::kOk) {
    result = s;
    return false;
  }
  return TakeIfWanted();
}

bool OpenByCode::BindFilter(platform::VideoInputMoniker& moniker, std::shared_ptr<platform::CaptureFilter>* filter) {
  LOG_INF("  Binding IBaseFilter\r\n");
  if (Status s = moniker.BindFilter(filter); s != status::kOk) {
    LOG_STATUS(s);
    LOG_ERR("  Binding IBaseFilter fail, next\r\n");
    result = s;
    return false;
  }
  return true;
}

bool OpenByCode::ReadUsbPath(platform::VideoInputMoniker& moniker, std::string* path) {
  LOG_INF("  Binding IPropertyBag\r\n");
  LOG_INF("  Read device path\r\n");
  if (Status s = ReadDevicePath(moniker, path); s != status::kOk) {
    result = s;
    return false;
  }
  LOG_INF("  DevicePath : %s\r\n", path->c_str());
  if (!IsUsbDevicePath(*path)) {
    LOG_DBG("  it might be virtual camera, find the next one\n");
    return false;
  }
  LOG_INF("  It is usb camera\n");
  return true;
}

// A listed camera may have come back under another path: then its hub, port and interface
// must be the listed ones.
bool OpenByCode::IsTheListedCamera(const std::string& path) {
  if (!entry_ || path == entry_->devicePath) return true;
  LOG_DBG("  Finding  port %d @ %s\n", entry_->location.port, entry_->location.hubId);
  DeviceLocation here;
  Get_information_OS_By_DevicePath(&here, path.c_str());
  if (std::strcmp(here.hubId, entry_->location.hubId) == 0 && here.port == entry_->location.port &&
      here.MI == entry_->location.MI)
    return true;
  LOG_DBG("Not match port %d @ %s\n", here.port, here.hubId);
  result = status::kNoVideoInputs;
  return false;
}

bool OpenByCode::TakeNames(platform::VideoInputMoniker& moniker, const std::string& path) {
  DeviceContext& device = data_.Device();
  CopyText(device.devicePath, path);
  LOG_INF("  Read friendly name\n");
  std::string name;
  if (Status s = ReadFriendlyName(moniker, &name); s != status::kOk) {
    LOG_TRACE("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
    result = s;
    return false;
  }
  CopyText(device.friendlyName, name);
  LOG_INF("  FriendlyName : %s\r\n", name.c_str());
  return true;
}

void OpenByCode::CheckCustomProperty(platform::CaptureFilter& filter) {
  DeviceContext& device = data_.Device();
  LOG_INF("  Checking CustomProp\r\n");
  if (device.customPropertyPresent) {
    LOG_INF("  hand->pAmp is not null\r\n");
  } else if (!filter.HasCustomCameraProperty()) {
    LOG_WRN("  QueryInterface ICustomCameraProp fail, skip \r\n");
  } else {
    device.customPropertyPresent = true;
    data_.pExt()->dt = 0;
  }
}

// The recognised chip is taken when it is the requested one (or any was requested).
bool OpenByCode::TakeIfWanted() {
  const uint8_t chip = data_.pExt()->ChipCode;
  if (code_ != chip_code::kGeneric && static_cast<uint8_t>(code_) != chip) {
    LOG_INF("  Not this IC, next\r\n");
    result = status::kPointer;
    return false;
  }
  LOG_INF("  Done, initial functions\r\n");
  result = TraitsOfChip(chip).lowPowerCheck ? CheckLpml1(data_) : status::kOk;
  data_.Device().customPropertyPresent = false;
  return true;
}

// The open by code over the video inputs; `entry` (may be null) names the listed camera.
Status VantrelCam_InitNormal(camera* cam, char code, const CameraEntry* entry) {
  if (!cam) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  if (!IsRequestableChipCode(static_cast<uint8_t>(code))) return status::kInvalidArg;
  if (!cam->hand) cam->hand = std::make_unique<camera::kData>();
  camera::kData& data = *cam->hand;
  data.Device().customPropertyPresent = false;

  LOG_INF("Create the system device enumerator\r\n");
  LOG_INF("Obtain a class enumerator for the video compressor category\r\n");
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  if (ListVideoInputs(&inputs) != status::kOk) return status::kNoVideoInputs;
  LOG_INF("Enumerate the monikers\r\n");
  data.EnsureExt();

  OpenByCode open(data, code, entry);
  for (auto& moniker : inputs) {
    if (open.Examine(*moniker)) break;
    // Every device given up goes through here, so no reference of it is carried to the next.
    LOG_DBG("  Next\r\n");
    data.ReleaseDeviceReferences();
  }
  return open.result;
}

// What the hub/port and location opens do once they have chosen a device.
Status OpenChosenDevice(camera::kData& data, platform::VideoInputMoniker& moniker,
                        const std::shared_ptr<platform::CaptureFilter>& filter, const std::string& path) {
  if (!IsUsbDevicePath(path)) {
    LOG_INF("it might be virtual camera\n");
    return status::kFail;
  }
  LOG_INF("it is usb camera, do nothing");
  DeviceContext& device = data.Device();
  CopyText(device.devicePath, path);
  std::string name;
  ReadFriendlyName(moniker, &name);
  CopyText(device.friendlyName, name);
  device.filter = filter;
  DeviceLocation location;
  Status s = BindVerifyRecognise(data, *filter, path, kOpenByPlaceBinding, &location);
  if (s == status::kOk) device.customPropertyPresent = false;
  return s;
}

// How an open by place reports that no device is at the place.
struct NotFound {
  const char* line;  // logged at the error mask, or null
  Status status;
};

// The first device whose location record passes `matches`.
template <class Matches>
Status OpenFirstMatching(camera::kData& data, Matches matches, NotFound notFound) {
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  if (ListVideoInputs(&inputs) != status::kOk) return status::kNoVideoInputs;
  for (auto& moniker : inputs) {
    std::string path;
    if (ReadDevicePath(*moniker, &path) != status::kOk) continue;
    LOG_INF("Read DevicePath : %s\r\n", path.c_str());
    DeviceLocation location;
    Get_information_OS_By_DevicePath(&location, path.c_str());
    if (!matches(location)) continue;
    std::shared_ptr<platform::CaptureFilter> filter;
    if (Status s = moniker->BindFilter(&filter); s != status::kOk) return s;
    return OpenChosenDevice(data, *moniker, filter, path);
  }
  if (notFound.line) LOG_ERR("%s", notFound.line);
  return notFound.status;
}

template <class Matches>
Status OpenByPlace(camera* cam, Matches matches, NotFound notFound) {
  trace::HandOverStoredSettings();
  if (!cam->hand) cam->hand = std::make_unique<camera::kData>();
  cam->hand->Device().customPropertyPresent = false;
  Status s = OpenFirstMatching(*cam->hand, matches, notFound);
  // A handle kept from an earlier open would still reach its old device.
  if (s != status::kOk) cam->hand.reset();
  return s;
}

bool ContainsNoCase(const char* haystack, const char* needle) {
  size_t n = std::strlen(needle);
  for (const char* p = haystack; *p; ++p)
    if (strncasecmp(p, needle, n) == 0) return true;
  return false;
}

}  // namespace

Status camera::VantrelCam_Init_IC(char chipCode, int index) {
  if (!IsRequestableChipCode(static_cast<uint8_t>(chipCode))) return status::kBadChipCode;
  auto& list = CameraFinderList();
  if (list.empty()) {
    int count = 0;
    m_cam_finder::Howmany_Vantrel_Camera(&count);
  }
  if (list.empty()) {
    LOG_INF("Initial first one\n");
    return VantrelCam_InitNormal(this, chipCode, nullptr);
  }
  Status result = status::kNothingToDo;
  int counted = 0;
  for (const CameraEntry& entry : list) {
    if (chipCode != chip_code::kGeneric && static_cast<uint8_t>(chipCode) != entry.chipCode) continue;
    if (counted++ != index) continue;
    CameraEntry chosen = entry;  // the list may be rebuilt while opening
    result = chosen.mark == CameraEntry::kListedMark ? VantrelCam_InitNormal(this, chipCode, &chosen) : 1;
    if (result != status::kOk) {
      result = VantrelCam_InitNormal(this, chipCode, &chosen);
      if (result != status::kOk) LOG_DBG("InitNormal FAIL.");
    }
    break;
  }
  return result;
}

Status camera::VantrelCam_Init_Hub_Port(const char* hubId, int port) {
  if (!hubId || port == 0) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  const std::string hub = hubId;
  return OpenByPlace(
      this,
      [&](const DeviceLocation& l) { return l.hubId[0] && hub.find(l.hubId) != std::string::npos && l.port == port; },
      NotFound{"Device not found.\r\n", status::kFail});
}

Status camera::VantrelCam_Init_Location(const char* location) {
  if (!location) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  char wanted[260];
  CopyText(wanted, location);
  return OpenByPlace(
      this, [&](const DeviceLocation& l) { return l.location[0] && ContainsNoCase(wanted, l.location); },
      NotFound{nullptr, status::kNoDeviceAtLocation});
}

}  // namespace zarvex
