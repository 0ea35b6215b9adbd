// Counting the cameras: every USB video input that binds, passes the device checks and has a
// location is recognised and listed with its chip code.
#include "camera/device/camera_finder.h"

#include <memory>
#include <string>

#include "zarvex/camera.h"
#include "camera/device/camera_kdata.h"
#include "camera/device/device_binding.h"
#include "camera/base/trace_log.h"
#include "camera/device/video_inputs.h"
#include "platform/services.h"

namespace zarvex {
namespace {

std::vector<CameraEntry> g_finder;

// Examines one video input with a temporary state record; true with *entry filled when it
// is one of our cameras.
bool ExamineVideoInput(platform::VideoInputMoniker& moniker, CameraEntry* entry) {
  auto data = std::make_unique<camera::kData>();
  std::shared_ptr<platform::CaptureFilter> filter;
  if (Status s = moniker.BindFilter(&filter); s != status::kOk) {
    LOG_STATUS(s);
    return false;
  }
  std::string path;
  if (Status s = ReadDevicePath(moniker, &path); s != status::kOk) {
    LOG_STATUS(s);
    return false;
  }
  LOG_INF("Read DevicePath : %s\r\n", path.c_str());
  if (!IsUsbDevicePath(path)) return false;
  if (BindVerifyRecognise(*data, *filter, path, kCountBinding, &entry->location) != status::kOk) return false;
  CopyText(entry->devicePath, path);
  entry->mark = CameraEntry::kListedMark;
  entry->chipCode = data->pExt()->ChipCode;
  return true;
}

Status Howmany_Vantrel_NormalCamera() {
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  if (!platform::GetServices().capture) {
    LOG_ERR("Create the System Device Enumerator.\r\n");
    LOG_ERR("[0x%X]", static_cast<unsigned>(status::kNoVideoInputs));
    return status::kNoVideoInputs;
  }
  if (ListVideoInputs(&inputs) != status::kOk) {
    LOG_ERR(" Obtain a class enumerator for the video compressor category fail\r\n");
    return status::kNoVideoInputs;
  }
  for (auto& moniker : inputs) {
    CameraEntry entry;
    if (ExamineVideoInput(*moniker, &entry)) g_finder.push_back(entry);
    // Destroying the temporary record re-created the trace log; keep the application's
    // callback on it so the count does not silence the log pane.
    trace::HandOverStoredSettings();
  }
  return status::kOk;
}

}  // namespace

std::vector<CameraEntry>& CameraFinderList() { return g_finder; }

void ClearCameraFinderList() { std::vector<CameraEntry>().swap(g_finder); }

namespace m_cam_finder {

Status Howmany_Vantrel_Camera(int* count) {
  LOG_IN("m_cam_finder::Howmany_Vantrel_Camera");
  ClearCameraFinderList();
  Status s = Howmany_Vantrel_NormalCamera();
  int found = static_cast<int>(g_finder.size());
  if (count) *count = found;
  LOG_DBG("find %d\n", found);
  LOG_OUT("m_cam_finder::Howmany_Vantrel_Camera");
  return s;
}

}  // namespace m_cam_finder
}  // namespace zarvex
