// The location of a counted camera as the count recorded it.
#include "camera/device/camera_finder.h"
#include "zarvex/camera.h"

namespace zarvex::m_cam_finder {

Status Listed_Camera_Location(int index, DeviceLocation* location) {
  if (!location) return status::kInvalidArg;
  const auto& list = CameraFinderList();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return status::kNothingToDo;
  *location = list[static_cast<size_t>(index)].location;
  return status::kOk;
}

}  // namespace zarvex::m_cam_finder
