// The two register-driven SPI paths of the chips: the byte engine at 0x2020..0x2025 (older
// chips and the identification fallback) and the SPI master at 0x2C24..0x2C2C.
#pragma once
#include <array>
#include <cstdint>

#include "sim/device_time.h"
#include "sim/spi_flash.h"

namespace zarvex::sim {

// 0x2020 bit 7 enables the engine; 0x2025 asserts chip select when it equals the chip's level
// and releases it otherwise; 0x2022 shifts a byte out; a read of 0x2023 clocks one in; 0x2024
// holds the last byte received. Bytes shifted while chip select is released reach no part.
// A byte takes its modelled time to shift: meanwhile 0x2021 reads 1 and 0x2024 still holds
// the byte before; a request that needs the engine (the next byte, a chip-select or enable
// change) is held until the shift has finished.
class RegisterSpiEngine {
 public:
  // The chip select starts released, as after every reset.
  RegisterSpiEngine(SpiFlash* part, DeviceTime* time, uint8_t level)
      : part_(part), time_(time), level_(level), chipSelect_(static_cast<uint8_t>(2 - level)) {}
  // True when the register belongs to the engine.
  static bool Owns(uint16_t reg) { return reg >= 0x2020 && reg <= 0x2025; }
  void Write(uint16_t reg, uint8_t value);
  uint8_t Read(uint16_t reg);
  void Release();  // power-up state; the part sees no chip-select edge (it lost power too)

 private:
  void UpdateSelect();
  void Shift(uint8_t mosi);  // starts shifting a byte, once the one before has finished
  void Settle();             // the byte in flight lands in 0x2024 once its time is up
  SpiFlash* part_;
  DeviceTime* time_;
  uint8_t level_;
  uint8_t enable_ = 0;
  uint8_t chipSelect_ = 2;
  bool selected_ = false;
  uint8_t received_ = 0xFF;
  uint8_t incoming_ = 0xFF;  // the byte being shifted in
  uint64_t doneAt_ = 0;      // when the byte in flight has been shifted
};

// 0x2C25 <- 0x10 clears the FIFOs; 0x2C24 pushes a byte to send (write) or pops a received one
// (read); 0x2C26/0x2C27 the number of bytes to read; 0x2C2A 1 = poll after the transfer with
// the last byte sent as the poll instruction, until (byte & 0x2C2B) == 0x2C2C; 0x2C25 <- 1
// starts. A plain transfer completes within its request; a polled one runs on while the part
// is busy, and bit 7 of 0x2C25 reads 1 until it ends.
class SpiMaster {
 public:
  SpiMaster(SpiFlash* part, DeviceTime* time) : part_(part), time_(time) {}
  static bool Owns(uint16_t reg) { return reg >= 0x2C24 && reg <= 0x2C2C; }
  void Write(uint16_t reg, uint8_t value);
  uint8_t Read(uint16_t reg);
  void Reset() { *this = SpiMaster(part_, time_); }  // power-up state

 private:
  void Start();
  SpiFlash* part_;
  DeviceTime* time_;
  std::array<uint8_t, 64> tx_{}, rx_{};
  uint32_t txCount_ = 0, rxCount_ = 0, rxNext_ = 0;
  uint8_t readLow_ = 0, readHigh_ = 0, pollMode_ = 0, pollMask_ = 0, pollExpected_ = 0;
  uint64_t busyUntil_ = 0;
};

}  // namespace zarvex::sim
