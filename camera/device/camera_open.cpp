// Opening a camera: by chip code and index over the camera list, by hub and port, or by
// location text. Each binds the device's extension unit, checks it, recognises the chip and
// shares the bound context with the family cores.
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>

#include "zarvex/camera.h"
#include "camera/chip/chip_codes.h"
#include "camera/chip/chip_traits.h"
#include "camera/device/camera_finder.h"
#include "camera/device/camera_kdata.h"
#include "camera/chip/isp_registers.h"
#include "camera/base/trace_log.h"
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

// Recognises the chip from its IC identifier and the USB identity of the device's location.
Status RecognizeByPath(camera::kData& data, const std::string& path, uint8_t ic) {
  DeviceLocation location;
  Get_information_OS_By_DevicePath(&location, path.c_str());
  return data.RecognizeISP(ic, location.VID, location.PID, location.REV);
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
  ExtDevice& ext = data.EnsureExt();

  // Without a failure of its own, an open that saw only non-USB devices still fails.
  Status result = status::kFail;
  // Every device given up goes through here, so no reference of it is carried to the next.
  auto next = [&] {
    LOG_DBG("  Next\r\n");
    data.ReleaseDeviceReferences();
  };
  for (auto& moniker : inputs) {
    LOG_INF("Enum loop : \r\n");
    data.Device().filter.reset();
    LOG_INF("  Binding IBaseFilter\r\n");
    std::shared_ptr<platform::CaptureFilter> filter;
    if (Status s = moniker->BindFilter(&filter); s != status::kOk) {
      LOG_STATUS(s);
      LOG_ERR("  Binding IBaseFilter fail, next\r\n");
      result = s;
      next();
      continue;
    }
    LOG_INF("  Binding IPropertyBag\r\n");
    LOG_INF("  Read device path\r\n");
    std::string path;
    if (Status s = ReadDevicePath(*moniker, &path); s != status::kOk) {
      result = s;
      next();
      continue;
    }
    LOG_INF("  DevicePath : %s\r\n", path.c_str());

    if (!IsUsbDevicePath(path)) {
      LOG_DBG("  it might be virtual camera, find the next one\n");
      next();
      continue;
    }
    LOG_INF("  It is usb camera\n");

    if (entry && path != entry->devicePath) {
      LOG_DBG("  Finding  port %d @ %s\n", entry->location.port, entry->location.hubId);
      DeviceLocation here;
      Get_information_OS_By_DevicePath(&here, path.c_str());
      if (std::strcmp(here.hubId, entry->location.hubId) != 0 || here.port != entry->location.port ||
          here.MI != entry->location.MI) {
        LOG_DBG("Not match port %d @ %s\n", here.port, here.hubId);
        result = status::kNoVideoInputs;
        next();
        continue;
      }
    }

    CopyText(data.Device().devicePath, path);
    LOG_INF("  Read friendly name\n");
    std::string name;
    if (Status s = ReadFriendlyName(*moniker, &name); s != status::kOk) {
      LOG_TRACE("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
      result = s;
      next();
      continue;
    }
    CopyText(data.Device().friendlyName, name);
    LOG_INF("  FriendlyName : %s\r\n", name.c_str());
    data.Device().filter = filter;

    LOG_INF("  Checking CustomProp\r\n");
    if (data.Device().customPropertyPresent) {
      LOG_INF("  hand->pAmp is not null\r\n");
    } else if (!filter->HasCustomCameraProperty()) {
      LOG_WRN("  QueryInterface ICustomCameraProp fail, skip \r\n");
    } else {
      data.Device().customPropertyPresent = true;
      ext.dt = 0;
    }

    LOG_INF("  Check for UVC driver\r\n");
    ext.ReleaseControl();
    LOG_INF("  Query IKsControl\r\n");
    std::shared_ptr<platform::KsControl> control;
    if (Status s = filter->QueryKsControl(&control); s != status::kOk) {
      LOG_TRACE("[0x%X] %s\r\n", static_cast<unsigned>(s), StatusText(s).c_str());
      result = s;
      next();
      continue;
    }
    ext.SetControl(control);
    LOG_INF("  Query IKsTopologyInfo\r\n");
    std::shared_ptr<platform::KsTopology> topology;
    if (Status s = filter->QueryTopology(&topology); s != status::kOk) {
      result = s;
      next();
      continue;
    }
    ExtNode& uart = data.EnsureUart();
    ExtNode& i2c = data.EnsureI2c();
    for (ExtNode* node : {&uart, &i2c}) {
      std::shared_ptr<platform::KsControl> own;
      if (filter->QueryKsControl(&own) == status::kOk) node->SetControl(own);
    }

    LOG_INF("  Device verify\r\n");
    Status verified = VerifyDevice(&ext, topology.get());
    if (uart.BindUART(topology.get()) != status::kOk) LOG_DBG("UART node not found\r\n");
    if (i2c.BindI2C(topology.get()) != status::kOk) LOG_DBG("I2C node not found\r\n");
    topology.reset();
    if (verified != status::kOk) {
      LOG_ERR("  Verification device fail\r\n");
      result = verified;
      next();
      continue;
    }

    LOG_INF("  Reading ISP\n");
    uint8_t ic = 0;
    if (Status s = data.ReadRegister(isp_reg::kIcIdentifier, &ic); s != status::kOk) {
      LOG_ERR("  Read IC fail.\r\n");
      result = s;
      next();
      continue;
    }
    LOG_INF("  ISP Recognizing\n");
    Status recognized = RecognizeByPath(data, path, ic);
    if (recognized != status::kOk || ext.ChipCode == chip_code::kNotRecognised) {
      LOG_ERR("  Unknown IC (0x%X) \r\n", ic);
      result = recognized != status::kOk ? recognized : status::kFail;
      next();
      continue;
    }

    if (code == chip_code::kGeneric || static_cast<uint8_t>(code) == ext.ChipCode) {
      LOG_INF("  Done, initial functions\r\n");
      result = status::kOk;
      if (TraitsOfChip(ext.ChipCode).lowPowerCheck) result = CheckLpml1(data);
      data.Device().customPropertyPresent = false;
      break;
    }
    LOG_INF("  Not this IC, next\r\n");
    result = status::kPointer;
    next();
  }
  return result;
}

// What the hub/port and location opens share once they have chosen a device: bind it, check
// it and recognise it. On failure the state record is destroyed.
Status OpenChosenDevice(camera* cam, platform::VideoInputMoniker& moniker,
                        const std::shared_ptr<platform::CaptureFilter>& filter, const std::string& path) {
  camera::kData& data = *cam->hand;
  auto fail = [cam](Status s) {
    cam->hand.reset();
    return s;
  };
  if (!IsUsbDevicePath(path)) {
    LOG_INF("it might be virtual camera\n");
    return fail(status::kFail);
  }
  LOG_INF("it is usb camera, do nothing");
  CopyText(data.Device().devicePath, path);
  std::string name;
  ReadFriendlyName(moniker, &name);
  CopyText(data.Device().friendlyName, name);
  data.Device().filter = filter;
  ExtDevice& ext = data.EnsureExt();
  LOG_INF("Check for UVC driver");
  std::shared_ptr<platform::KsControl> control;
  if (Status s = filter->QueryKsControl(&control); s != status::kOk) {
    LOG_INF("QueryInterface IID_IKsControl fail");
    return fail(s);
  }
  LOG_INF("QueryInterface IID_IKsControl ok");
  ext.SetControl(control);
  std::shared_ptr<platform::KsTopology> topology;
  if (Status s = filter->QueryTopology(&topology); s != status::kOk) {
    LOG_INF("QueryInterface m_pKsTopologyInfo fail");
    return fail(s);
  }
  LOG_INF("QueryInterface m_pKsTopologyInfo ok");
  ExtNode& uart = data.EnsureUart();
  ExtNode& i2c = data.EnsureI2c();
  for (ExtNode* node : {&uart, &i2c}) {
    std::shared_ptr<platform::KsControl> own;
    if (filter->QueryKsControl(&own) == status::kOk) node->SetControl(own);
  }
  if (uart.BindUART(topology.get()) != status::kOk) LOG_DBG("UART node not found\r\n");
  if (i2c.BindI2C(topology.get()) != status::kOk) LOG_DBG("I2C node not found\r\n");
  if (Status s = VerifyDevice(&ext, topology.get()); s != status::kOk) {
    LOG_ERR("Certifi device fail\r\n");
    return fail(s);
  }
  uint8_t ic = 0;
  if (Status s = data.ReadRegister(isp_reg::kIcIdentifier, &ic); s != status::kOk) {
    LOG_ERR("Read IC fail.\r\n");
    return fail(s);
  }
  Status s = RecognizeByPath(data, path, ic);
  if (s != status::kOk || ext.ChipCode == chip_code::kNotRecognised) {
    LOG_ERR("Unknown IC (0x%X) \r\n", ic);
    return fail(s != status::kOk ? s : status::kFail);
  }
  data.Device().customPropertyPresent = false;
  return status::kOk;
}

// The device chosen by a test of its location record, or none.
template <class Matches>
Status OpenByLocation(camera* cam, Matches matches, bool* found) {
  trace::HandOverStoredSettings();
  if (!cam->hand) cam->hand = std::make_unique<camera::kData>();
  cam->hand->Device().customPropertyPresent = false;
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  if (ListVideoInputs(&inputs) != status::kOk) {
    // A handle kept from an earlier open would still reach its old device.
    cam->hand.reset();
    return status::kNoVideoInputs;
  }
  for (auto& moniker : inputs) {
    std::string path;
    if (ReadDevicePath(*moniker, &path) != status::kOk) continue;
    LOG_INF("Read DevicePath : %s\r\n", path.c_str());
    DeviceLocation location;
    Get_information_OS_By_DevicePath(&location, path.c_str());
    if (!matches(location)) continue;
    *found = true;
    std::shared_ptr<platform::CaptureFilter> filter;
    if (Status s = moniker->BindFilter(&filter); s != status::kOk) {
      cam->hand.reset();
      return s;
    }
    return OpenChosenDevice(cam, *moniker, filter, path);
  }
  return status::kFail;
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
  bool found = false;
  Status s = OpenByLocation(
      this,
      [&](const DeviceLocation& l) { return l.hubId[0] && hub.find(l.hubId) != std::string::npos && l.port == port; },
      &found);
  if (!found && s != status::kNoVideoInputs) {
    LOG_ERR("Device not found.\r\n");
    hand.reset();
  }
  return s;
}

Status camera::VantrelCam_Init_Location(const char* location) {
  if (!location) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  char wanted[260];
  CopyText(wanted, location);
  bool found = false;
  Status s = OpenByLocation(
      this, [&](const DeviceLocation& l) { return l.location[0] && ContainsNoCase(wanted, l.location); }, &found);
  if (!found && s != status::kNoVideoInputs) {
    hand.reset();
    return status::kNoDeviceAtLocation;
  }
  return s;
}

}  // namespace zarvex
