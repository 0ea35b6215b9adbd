// The USB hub driver's node queries: host controllers "\\.\HCD0".."\\.\HCD9", root hubs,
// hub node information, per-port connection information and names, and descriptor requests
// through a hub's port. Hub names are as the system gives them (without the "\\.\" prefix).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarvex::platform {

struct UsbDeviceDescriptor {
  uint16_t bcdUSB = 0;
  uint8_t deviceClass = 0;
  uint16_t idVendor = 0, idProduct = 0, bcdDevice = 0;
  uint8_t iManufacturer = 0, iProduct = 0, iSerialNumber = 0;
  uint8_t numConfigurations = 0;
};

// The fields of an 18-byte standard device descriptor as the device sends it (little-endian).
inline UsbDeviceDescriptor ParseDeviceDescriptor(const uint8_t* d) {
  auto word = [d](int at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); };
  UsbDeviceDescriptor dd;
  dd.bcdUSB = word(2);
  dd.deviceClass = d[4];
  dd.idVendor = word(8);
  dd.idProduct = word(10);
  dd.bcdDevice = word(12);
  dd.iManufacturer = d[14];
  dd.iProduct = d[15];
  dd.iSerialNumber = d[16];
  dd.numConfigurations = d[17];
  return dd;
}

struct UsbConnectionInfo {
  bool connected = false;
  bool isHub = false;
  uint8_t speed = 0;
  UsbDeviceDescriptor descriptor;
};

// An open handle on a host controller or a hub. Every query answers a Win32 error code.
class UsbHandle {
 public:
  virtual ~UsbHandle() = default;
  // Host controllers only.
  virtual uint32_t GetDriverKeyName(std::string* name) = 0;
  virtual uint32_t GetRootHubName(std::string* name) = 0;
  // Hubs only.
  virtual uint32_t GetNodeInformation(uint32_t* numberOfPorts) = 0;
  virtual uint32_t GetConnectionInformation(uint32_t port, UsbConnectionInfo* info) = 0;
  virtual uint32_t GetConnectionName(uint32_t port, std::string* hubName) = 0;
  // A standard GET_DESCRIPTOR (request type 0x80, request 6) to the device on the port;
  // answers up to `length` bytes of the descriptor.
  virtual uint32_t GetDescriptor(uint32_t port, uint8_t type, uint8_t index, uint16_t languageId,
                                 uint16_t length, std::vector<uint8_t>* answer) = 0;
};

// A host controller answers only its two names: the hub requests are invalid for it.
inline constexpr uint32_t kUsbErrorInvalidFunction = 1;
class UsbControllerHandle : public UsbHandle {
 public:
  uint32_t GetNodeInformation(uint32_t*) override { return kUsbErrorInvalidFunction; }
  uint32_t GetConnectionInformation(uint32_t, UsbConnectionInfo*) override { return kUsbErrorInvalidFunction; }
  uint32_t GetConnectionName(uint32_t, std::string*) override { return kUsbErrorInvalidFunction; }
  uint32_t GetDescriptor(uint32_t, uint8_t, uint8_t, uint16_t, uint16_t, std::vector<uint8_t>*) override {
    return kUsbErrorInvalidFunction;
  }
};

class UsbHubDriver {
 public:
  virtual ~UsbHubDriver() = default;
  // "\\.\HCDn" for n in 0..9, or "\\.\" + a hub name. Null with an error code when missing.
  virtual std::unique_ptr<UsbHandle> Open(const std::string& name, uint32_t* error) = 0;
};

}  // namespace zarvex::platform
