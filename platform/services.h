// The platform services the library runs on. One backend serves a process: the virtual bench
// when ZARVEX_BENCH names a bench file (or a test installs it), else the Linux backend.
#pragma once

namespace zarvex::platform {

class Clock;
class CaptureSystem;
class DeviceTree;
class UsbHubDriver;
class DeviceNotifier;

struct Services {
  CaptureSystem* capture = nullptr;
  DeviceTree* devices = nullptr;
  UsbHubDriver* usb = nullptr;
  DeviceNotifier* notifier = nullptr;
};

// The installed services; members are null while no backend serves them (the library then
// sees no cameras). Not owned.
const Services& GetServices();
void InstallServices(const Services& services);

}  // namespace zarvex::platform
