// What the camera list asks of the operations after an enumeration when the line runs with
// AutoDL: the operations implement it, the list only decides.
#pragma once
#include <cstdint>

namespace zarvex::app {

class AutoDownload {
 public:
  virtual ~AutoDownload() = default;
  // The camera already carries the image's release: show success, download nothing.
  virtual void DeviceUpToDate() = 0;
  // The releases differ: start the download after `milliseconds` on the platform clock.
  virtual void StartDownloadAfter(uint32_t milliseconds) = 0;
};

}  // namespace zarvex::app
