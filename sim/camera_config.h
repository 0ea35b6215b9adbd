// What a bench file says about one camera, after parsing: the chip preset with the file's
// overrides applied, the flash part, the topology, faults and USB identity.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/os/hresult.h"
#include "sim/chip_presets.h"
#include "sim/flash_table.h"
#include "sim/spi_flash.h"

namespace zarvex::sim {

enum class Direction : uint8_t { Get = 0, Set = 1, Length = 2 };
const char* DirectionName(Direction d);

// Kinds of topology nodes. The vendor unit, UART and I2C nodes and "other" device-specific
// nodes have the device-specific node type; the rest have types of their own.
enum class NodeKind { VendorUnit, Uart, I2c, OtherDeviceSpecific, CameraTerminal, Processing, OutputTerminal };

struct NodeConfig {
  NodeKind kind = NodeKind::VendorUnit;
  platform::Guid propertySet;  // the set the node answers (none for terminals)
};

// A rule that makes a request fail: the `nth` request (1-based) matching the selector and
// direction (any when unset), and the `times - 1` following ones, answer `status`; or, with
// `dropOff`, the camera leaves the bus at that request.
struct FaultRule {
  std::optional<uint32_t> selector;
  std::optional<Direction> direction;
  uint32_t nth = 1;
  uint32_t times = 1;
  hr::Status status = hr::kFail;
  bool dropOff = false;
  uint32_t seen = 0;  // matching requests so far
};

// Texts and numbers the host reads about the camera; empty optionals are derived.
struct IdentityOverrides {
  std::optional<std::string> devicePath, instanceId, parentInstanceId, hardwareId, locationText, friendlyName;
  std::optional<uint32_t> busAddress;
};

// How restarts and mode switches meet the USB bus where the host's own sequences leave it open.
struct BootOptions {
  // A chip restart (0x2030..0x2034) that lands in the boot ROM keeps the USB connection and the
  // identity the host saw; off: every chip restart leaves the bus and comes back.
  bool romRestartStaysAttached = true;
  // 5305: XU_ISP_ENABLE <- 1 keeps the connection; off: the camera leaves and comes back.
  bool afIspEnableStaysAttached = true;
  // Fault: a write that restarts the chip or switches it to its ROM or update mode drops the
  // camera off the bus before it is acknowledged (the host sees 0x8007001F).
  bool dropBeforeResetAck = false;
};

struct CameraConfig {
  std::string id;
  ChipPreset chip;
  FlashPartInfo flash;
  std::string flashFile;  // absolute path
  uint8_t flashStatus = 0;
  uint8_t flashStatus2 = 0;
  bool writeProtectHigh = true;  // level of the WP# pin when nobody drives it
  bool writeProtectStrapped = false;  // hard-wired low: driving it high does nothing
  bool firmwareWriteProtectTag = false;  // the firmware writes "FWPO" at boot
  bool firmwareCustomerTag = false;      // the firmware writes "DELL" at boot
  std::vector<NodeConfig> topology;
  std::vector<FaultRule> faults;
  std::vector<BitFlip> bitFlips;
  bool customProperty = false;
  uint16_t vid = 0, pid = 0, bcdDevice = 0;
  uint8_t interfaceNumber = 0;  // MI
  std::string manufacturer, product, serial;
  bool cameraClass = false;  // listed in the camera setup class instead of the imaging one
  IdentityOverrides identity;
  BootOptions boot;
};

}  // namespace zarvex::sim
