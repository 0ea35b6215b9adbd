// ISP registers used by the register, SPI-engine and restart primitives.
#pragma once
#include <cstdint>

namespace zarvex::isp_reg {

inline constexpr uint16_t kIcIdentifier = 0x20FF;
inline constexpr uint16_t kSpiEngineEnable = 0x2020;  // 0x80 enables the register-driven SPI master
inline constexpr uint16_t kSpiBusy = 0x2021;          // non-zero while a byte shifts
inline constexpr uint16_t kSpiTransmit = 0x2022;      // byte to shift out
inline constexpr uint16_t kSpiReceive = 0x2023;       // reading clocks a byte in
inline constexpr uint16_t kSpiReceived = 0x2024;      // the byte clocked in last
inline constexpr uint16_t kSpiChipSelect = 0x2025;    // the chip-select level asserts, 2 - level releases
inline constexpr uint16_t kRestart0 = 0x2030;         // 0x2030..0x2034: restart sequence
inline constexpr uint16_t kRestartTrigger = 0x2034;
inline constexpr uint16_t kChipVariant = 0x2051;

inline constexpr uint8_t kSpiEngineOn = 0x80;

}  // namespace zarvex::isp_reg
