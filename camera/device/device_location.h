// Where a camera is plugged in: the hub it hangs on, the port on that hub and the interface
// number of its video function, read from the device database; and the camera's USB string
// descriptors, read from the hub driver. A camera that restarts may come back with another
// device path, so the library re-finds it by hub id, port and interface number.
#pragma once
#include <cstdint>

#include "zarvex/location.h"
#include "zarvex/status.h"
#include "platform/guid.h"

namespace zarvex {

// Fills *location for the present device of `devicePath`, searching the setup class
// `setupClass` (null: imaging devices, then cameras). 0 when the search ended normally, found
// or not (a device that is not found leaves the record unchanged); 1 on a device-database
// error; 0x80070057 for a null record or path.
Status Get_information_OS_By_DevicePath(DeviceLocation* location, const char* devicePath,
                                        const platform::Guid* setupClass = nullptr);

// The camera's own lookup: as above for the camera's stored device path, with the camera's
// log lines; also reads the friendly name into `friendlyName` (260 bytes; may be null) and,
// when it is not empty, into the record.
Status GetCameraInformationOS(const char* devicePath, char* friendlyName, DeviceLocation* location,
                              const platform::Guid* setupClass);

// Reads the manufacturer, product and serial-number strings (at most 32 characters each into
// 64-byte outputs; any output may be null) of the device on location.port of the hub whose
// path holds location.hubId that carries the vendor extension unit (and, unless both are 0,
// has location.VID and location.PID). The outputs are empty when no such device is found.
// Answers the status of the hub walk: 0, or the system error of the query that failed.
Status GetCameraDescriptorStrings(const DeviceLocation& location, char* manufacturer, char* product,
                                  char* serial);

// The camera's whole string read: logs its entry, reads the camera's location by its device
// path (a camera that is not found gives an empty record), reads the strings as above and
// logs its exit. `friendlyName` as for GetCameraInformationOS.
Status GetDescriptorStringOfCamera(const char* devicePath, char* friendlyName, char* manufacturer, char* product,
                                   char* serial);

}  // namespace zarvex
