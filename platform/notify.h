// Arrival and removal of video devices.
#pragma once
#include <functional>
#include <string>

namespace zarvex::platform {

enum class DeviceChange { Arrived, Removed };

class DeviceNotifier {
 public:
  virtual ~DeviceNotifier() = default;
  // Calls back on an unspecified thread with the device path. Replaces the previous callback.
  virtual void Subscribe(std::function<void(DeviceChange, const std::string&)> callback) = 0;
};

}  // namespace zarvex::platform
