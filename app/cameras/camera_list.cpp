/*
 * Keeps the station's opened cameras and the read-out of the selected one. Enumerate releases
 * every handle, opens cameras by library index or at the one configured location, and selects
 * position 0. Select fills readout_ step by step, then MatchDeviceSet decides deviceMatched_ and
 * loads an image, and ApplyMatch makes the operation controls follow that verdict. cameras_ and
 * names_ grow together, so one list position indexes both. After an index enumeration,
 * ConsiderAutoDownload passes AutoDL's verdict to the registered receiver.
 */
#include "app/cameras/camera_list.h"

#include <algorithm>
#include <cstdio>

#include "app/cameras/chip_rules.h"
#include "app/cameras/flash_type_override.h"
#include "app/reporting/result_codes.h"
#include "app/reporting/result_files.h"
#include "app/startup/image_argument.h"
#include "platform/os/clock.h"
#include "platform/os/keystate.h"

namespace zarvex::app {
namespace {

constexpr const char* kSeparator = "=========================================\r\n";
constexpr const char* kNoCamera = "Can't find VantrelIT Camera.\r\n";
constexpr const char* kNotMatched = "\r\n\t*** This device not match ***\r\n";
constexpr int kChipTypeRetries = 5;
constexpr int kFlashTypeRetries = 2;
constexpr size_t kModuleSerialCapacity = 128;  // the library's longest SN and its terminator

std::string Format(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

CameraList::CameraList(const ToolSettings& settings, StationLog& log) : settings_(settings), log_(log) {}

CameraList::~CameraList() { ReleaseAll(); }

// Each handle is closed before the vectors are cleared, and selected_ returns to -1 so Current()
// yields null until the next Select.
void CameraList::ReleaseAll() {
  for (auto& c : cameras_) c->Close();
  cameras_.clear();
  names_.clear();
  selected_ = -1;
}

void CameraList::Enumerate() {
  if (enumerating_) return;
  platform::Sleep(500);
  ReleaseAll();
  enumerating_ = true;
  // Cleared here so an enumeration that opens nothing leaves no earlier match standing.
  deviceMatched_ = false;
  if (location_.empty()) {
    EnumerateByIndex();
  } else {
    EnumerateByLocation();
  }
  enumerating_ = false;
}

void CameraList::EnumerateByIndex() {
  int count = 0;
  m_cam_finder::Howmany_Vantrel_Camera(&count);
  // A count of zero is asked for again once, after 100 ms, before the list is taken as empty.
  if (count == 0) {
    platform::Sleep(100);
    m_cam_finder::Howmany_Vantrel_Camera(&count);
  }
  // Handles that failed to open stay alive until every open is done: dropping a camera
  // empties the library's list that the opens by index walk.
  std::vector<std::unique_ptr<camera>> unopened;
  // i is the library's index, but a list position counts only the cameras that opened: if index 1
  // fails, index 2 becomes position 1. At most kMaxListedCameras indices are tried, however many
  // the library reports.
  for (int i = 0; i < std::min(count, kMaxListedCameras); ++i) {
    auto handle = std::make_unique<camera>();
    DeviceLocation where;
    if (handle->VantrelCam_Init_IC('e', i) != 0 || handle->Get_information_OS(&where) != 0) {
      log_.Append("`");
      unopened.push_back(std::move(handle));
      continue;
    }
    names_.push_back(where.friendlyName);
    cameras_.push_back(std::move(handle));
  }
  unopened.clear();
  if (cameras_.empty()) {
    log_.Append(kNoCamera);
    controlsEnabled_ = false;
    readout_ = {};
    return;
  }
  log_.Append(kSeparator);
  log_.Append(Format("%d VantrelIT camera found.\r\n", Listed()));
  // Runs after Select so it sees the read-out, deviceMatched_ and image_ that the selection left.
  Select(0);
  ConsiderAutoDownload();
}

void CameraList::EnumerateByLocation() {
  auto handle = std::make_unique<camera>();
  DeviceLocation where;
  if (handle->VantrelCam_Init_Location(location_.c_str()) != 0 || handle->Get_information_OS(&where) != 0) {
    log_.Append(kNoCamera);
    controlsEnabled_ = false;
    readout_ = {};
    return;
  }
  names_.push_back(where.friendlyName);
  cameras_.push_back(std::move(handle));
  log_.Append(kSeparator);
  log_.Append("VantrelIT camera found.\r\n");
  Select(0);
}

void CameraList::ConsiderAutoDownload() {
  if (!deviceMatched_ || !autoDownload_ || settings_.autoDl != 1 || settings_.autoExecute != 0) return;
  // Compares the camera's bcdDevice with the release the loaded image would give it; e.g. REV
  // 0x0102 against an image bcd of 0x0101 starts a download after 1000 ms.
  if (readout_.identity.REV == image_.identity.bcd) {
    log_.Append("Device up to date.\r\n");
    autoDownload_->DeviceUpToDate();
  } else {
    log_.Append("bcdDevice not match, execute download\r\n");
    autoDownload_->StartDownloadAfter(1000);
  }
}

bool CameraList::Select(int position) {
  // Bounded by both the list size and kMaxListedCameras; with 3 cameras, position 3 returns false
  // and the selection stays as it was.
  if (position < 0 || position >= std::min(Listed(), kMaxListedCameras)) return false;
  selected_ = position;
  camera& cam = *cameras_[static_cast<size_t>(position)];
  readout_ = {};
  // A failed identity read still returns true: the camera stays selected with an empty read-out,
  // and no image is matched or loaded.
  if (cam.Get_information_OS(&readout_.identity) != 0) {
    log_.Append("Get device information fail.\r\n");
    return true;
  }
  uint8_t subVersion[4] = {};
  // The first two bytes form the value, high byte first: {0x12, 0x34} gives 0x1234; a failed read
  // leaves 0.
  if (cam.GetSubVersion(subVersion) == 0) readout_.subVersion = static_cast<uint16_t>(subVersion[0] << 8 | subVersion[1]);
  const DeviceLocation& id = readout_.identity;
  log_.Append(Format("Choose %d : %s \r\n\tVid=0x%.4X, Pid=0x%.4X, Bcd=0x%.4X, Port=%d, MI=%02d\r\n\r\n", position,
                     names_[static_cast<size_t>(position)].c_str(), id.VID, id.PID, id.REV, id.port, id.MI));
  platform::Sleep(100);
  ReadChipCode();
  platform::Sleep(100);
  cam.GetRegister(0x20A1, &readout_.chipOption);
  ReadFlashType();
  // This path returns before the strings and the device-set match, so this selection updates
  // neither deviceMatched_ nor controlsEnabled_.
  if (platform::IsShiftCtrlDown() && RulesForChip(readout_.chipCode).bootRomOnShiftCtrl) {
    cam.SetRegister(0x20D8, 0x5A);  // the chip restarts into its boot ROM
    return true;
  }
  char manufacturer[64] = {}, product[64] = {}, serial[64] = {};
  if (cam.GetDescriptorString(manufacturer, product, serial) == 0) {
    readout_.manufacturer = manufacturer;
    readout_.product = product;
    readout_.serial = serial;
  }
  char moduleSerial[kModuleSerialCapacity] = {};
  if (cam.GetSNString(moduleSerial, sizeof moduleSerial) == 0) readout_.moduleSerial = moduleSerial;
  MatchDeviceSet();
  ApplyMatch();
  return true;
}

void CameraList::ReadChipCode() {
  camera& cam = *Current();
  // One attempt, then up to kChipTypeRetries more at 100 ms intervals: at most six reads in all,
  // stopping at the first success.
  if (cam.Get_ASICType(&readout_.chipCode) != 0) {
    platform::Sleep(100);
    log_.Append("*IC type fail, retry.\r\n");
    for (int i = 0; i < kChipTypeRetries; ++i) {
      platform::Sleep(100);
      if (cam.Get_ASICType(&readout_.chipCode) == 0) {
        log_.Append(" retry ok\r\n");
        break;
      }
    }
  }
  // A code without a row in the chip rules counts as recognised; only rows marked otherwise
  // produce the five warnings.
  if (!RulesForChip(readout_.chipCode).recognised) {
    for (int i = 0; i < 5; ++i) log_.Append("[WARNING] *Cannot recognize this IC. \r\n");
    log_.Append("\r\n");
  }
}

void CameraList::ReadFlashType() {
  camera& cam = *Current();
  uint8_t type = 0;
  // A nonzero SFType either forces a code without asking the camera (0x21 gives 0x0D) or, when its
  // low digit is outside 1 to 7, asks the camera once.
  if (settings_.sfType != 0) {
    if (auto forced = ForcedFlashType(settings_.sfType)) {
      type = *forced;
    } else {
      cam.Get_FlashType(&type);  // asked once, without retries
    }
  } else if (cam.Get_FlashType(&type) != 0) {
    log_.Append("*GetFlashType fail, retry.\r\n");
    platform::Sleep(30);
    bool failed = true;
    // Retries stop at the first nonzero type or after kFlashTypeRetries attempts; the failure line
    // depends only on the last retry's status.
    for (int i = 0; i < kFlashTypeRetries && type == 0; ++i) {
      platform::Sleep(200);
      failed = cam.Get_FlashType(&type) != 0;
      if (type != 0) log_.Append(" retry ok\r\n");
    }
    if (failed) log_.Append("*GetFlashType retry fail!! please re-open tool or re-plugin device\r\n");
  }
  readout_.flashType = type;
  char name[30] = {};
  cam.Get_FlashTypeName(type, name);
  readout_.flashTypeName = name;
}

void CameraList::MatchDeviceSet() {
  resultCode_ = result::kSuccess;
  if (settings_.findDeviceInSet != 1) {
    deviceMatched_ = true;
    Load(imagePath_);
    return;
  }
  deviceMatched_ = false;
  const DeviceLocation& id = readout_.identity;
  const DeviceSetEntry* entry = FindInDeviceSet(settings_.deviceSet, id.VID, id.PID, id.REV);
  // A camera whose VID, PID and bcdDevice have no entry leaves deviceMatched_ false, and
  // ApplyMatch then disables the controls.
  if (!entry) return;
  deviceMatched_ = true;
  if (auto path = ResolveImageArgument(entry->image)) {
    imagePath_ = *path;
    Load(imagePath_);
    return;
  }
  image_ = {};
  resultCode_ = result::kFwLoadFail;
  WriteResultFile(resultCode_);
  log_.Append("Cannot open : " + entry->image + "\r\n");
  if (settings_.log) WriteDatedLog(log_.Pane());
}

int CameraList::ReloadImage() {
  Load(imagePath_);
  return resultCode_;
}

void CameraList::Load(const std::string& path) {
  ImageLoad load = LoadImage(path);
  log_.Append(load.message);
  resultCode_ = load.result;
  // Replaced even on failure, when load.image is empty, so a failed load never leaves the previous
  // image in place.
  image_ = std::move(load.image);
}

void CameraList::ApplyMatch() {
  controlsEnabled_ = deviceMatched_;
  if (!deviceMatched_) log_.Append(kNotMatched);
}

}  // namespace zarvex::app
