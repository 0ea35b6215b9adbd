// Control selectors of the camera's vendor extension unit and the GUIDs of its nodes.
// Multi-byte payloads are little-endian.
#pragma once
#include <cstdint>

#include "platform/guid.h"

namespace zarvex::xu {

inline constexpr uint32_t XU_ISP_REGISTER_ADDRESS = 2;     // S 2: ISP register address
inline constexpr uint32_t XU_ISP_REGISTER_VALUE = 3;       // G/S 1: value at the latched address
inline constexpr uint32_t XU_SENSOR_REGISTER_ADDRESS = 4;  // S 2
inline constexpr uint32_t XU_SENSOR_REGISTER_VALUE = 5;    // G/S 2
inline constexpr uint32_t XU_SF_COMMAND_INDEX = 7;         // S 1: 1..12, 13 = identification slot
inline constexpr uint32_t XU_SF_COMMAND_VALUE = 8;         // S 1: instruction byte for the index
inline constexpr uint32_t XU_ISP_ENABLE = 9;               // G/S 1: flash-access mode
inline constexpr uint32_t XU_DFU_ACCESS_CONTROL = 10;      // L/S: checksum-verified download data
inline constexpr uint32_t XU_DFU_CHECKSUM = 11;            // G 1
inline constexpr uint32_t DL_FINISH_PROCESS = 12;          // S 1
inline constexpr uint32_t XU_SF_SECTOR_ERASE = 13;         // S 4: address of a 4 KiB sector
inline constexpr uint32_t XU_SF_ADDRESS = 14;              // S 4: address of the next transfer
inline constexpr uint32_t XU_SF_DATA = 15;                 // L/G/S: bulk flash data (1024 or 4096)
inline constexpr uint32_t XU_SF_PROGRAM_MODE = 16;         // S 1: last entry of the command set
inline constexpr uint32_t XU_VARIANT_PROBE = 17;           // L: length 4 on the car variant
inline constexpr uint32_t XU_SF_PAGE_PROGRAM = 22;         // G/S 64: flash block at the set address
inline constexpr uint32_t XU_DUMP_DATA = 23;               // L/G: memory dump data, SPI answers
inline constexpr uint32_t XU_FAMILY_BLOCK = 24;            // S 27
inline constexpr uint32_t XU_MEMORY_ADDRESS = 26;          // S 4: bit 23 selects the flash window
inline constexpr uint32_t XU_MEMORY_VALUE = 27;            // G 4

inline constexpr uint32_t kCommandIdentificationSlot = 13;  // XU_SF_COMMAND_INDEX value
inline constexpr uint32_t kMemoryWindowFlag = 0x80;         // ORed into byte 2 of a memory address

inline const platform::Guid& FirstXuGuid() {
  static const platform::Guid g = platform::Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");
  return g;
}
inline const platform::Guid& SecondXuGuid() {
  static const platform::Guid g = platform::Guid::FromString("{7D5A1D99-5B32-428B-8CAD-671B8A65F37A}");
  return g;
}
inline const platform::Guid& UartNodeGuid() {
  static const platform::Guid g = platform::Guid::FromString("{D5C2F42C-1808-4D9F-BE56-753E271C9244}");
  return g;
}
inline const platform::Guid& I2cNodeGuid() {
  static const platform::Guid g = platform::Guid::FromString("{B726ABEA-8E72-4154-BDEA-EAA0940F79C8}");
  return g;
}
// Node type of every candidate node (a device-specific node).
inline const platform::Guid& DeviceSpecificNodeType() {
  static const platform::Guid g = platform::Guid::FromString("{941C7AC0-C559-11D0-8A2B-00A0C9255AC1}");
  return g;
}

}  // namespace zarvex::xu
