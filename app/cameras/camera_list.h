// The station's list of attached cameras: enumeration (by index, or the one camera at a
// location), the selected camera's read-out, the device set's verdict and the image it loads.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cameras/auto_download.h"
#include "app/cameras/loaded_image.h"
#include "app/reporting/station_log.h"
#include "app/settings/tool_settings.h"
#include "zarvex/camera.h"

namespace zarvex::app {

// The station lists at most this many cameras, however many are attached.
inline constexpr int kMaxListedCameras = 5;

// What the identity panel shows of the selected camera.
struct CameraReadout {
  DeviceLocation identity;
  uint16_t subVersion = 0;  // the firmware's sub-version in the flash; 0 when it cannot be read
  char chipCode = 0;
  uint8_t chipOption = 0;   // register 0x20A1
  uint8_t flashType = 0;    // 0: unknown
  std::string flashTypeName;
  std::string manufacturer, product, serial;  // empty when the camera cannot say
  std::string moduleSerial;                   // the SN row; empty when the camera holds none
};

class CameraList {
 public:
  // `settings` and `log` must outlive the list.
  CameraList(const ToolSettings& settings, StationLog& log);
  ~CameraList();

  // Only the camera at this location is opened (the command line's location option).
  void SetLocation(std::string location) { location_ = std::move(location); }
  // The path box: the image loaded when a camera is selected while the device set is off.
  void SetImagePath(std::string path) { imagePath_ = std::move(path); }
  const std::string& ImagePath() const { return imagePath_; }
  // Receives AutoDL's decision; null: no automatic download.
  void SetAutoDownload(AutoDownload* autoDownload) { autoDownload_ = autoDownload; }

  // Releases every camera, lists them again and selects the first.
  void Enumerate();
  // Makes the camera at that list position current and reads it out; false when ignored.
  bool Select(int position);

  int Listed() const { return static_cast<int>(cameras_.size()); }
  const std::vector<std::string>& Names() const { return names_; }
  int SelectedPosition() const { return selected_; }
  camera* Current() { return selected_ < 0 ? nullptr : cameras_[static_cast<size_t>(selected_)].get(); }
  const CameraReadout& Readout() const { return readout_; }
  bool DeviceMatched() const { return deviceMatched_; }
  // The operation controls (all but the list itself).
  bool ControlsEnabled() const { return controlsEnabled_; }
  const LoadedImage& Image() const { return image_; }
  // The result the last selection left: 9 when its image could not be loaded, else 0.
  int ResultCode() const { return resultCode_; }
  // Loads the image named by the path box again (a download does before it writes); its
  // result, 0 or 9, and the log line of the load.
  int ReloadImage();

 private:
  void EnumerateByIndex();
  void EnumerateByLocation();
  void ReadChipCode();
  void ReadFlashType();
  void MatchDeviceSet();
  void Load(const std::string& path);
  void ApplyMatch();
  void ConsiderAutoDownload();
  void ReleaseAll();

  const ToolSettings& settings_;
  StationLog& log_;
  AutoDownload* autoDownload_ = nullptr;
  std::string location_, imagePath_;
  std::vector<std::unique_ptr<camera>> cameras_;
  std::vector<std::string> names_;
  int selected_ = -1;
  CameraReadout readout_;
  bool deviceMatched_ = false;
  bool controlsEnabled_ = false;
  bool enumerating_ = false;
  LoadedImage image_;
  int resultCode_ = 0;
};

}  // namespace zarvex::app
