// The flash instructions the host sends itself, written once for every SPI path: write enable
// and disable, the status-register enable of the byte-programming parts, the status poll, the
// status write and the page program.
#pragma once
#include <cstdint>

#include "camera/chip/core.h"
#include "camera/flash/spi_path.h"

namespace zarvex::spi {

inline constexpr uint8_t kWriteStatus = 0x01;
inline constexpr uint8_t kPageProgram = 0x02;
inline constexpr uint8_t kWriteDisable = 0x04;
inline constexpr uint8_t kReadStatus = 0x05;
inline constexpr uint8_t kWriteEnable = 0x06;
inline constexpr uint8_t kEnableWriteStatus = 0x50;

Status WriteEnable(SpiPath& path);
Status WriteDisable(SpiPath& path);
Status EnableWriteStatus(SpiPath& path);
// Polls the status register until the write-in-progress bit clears: core::kSpiWaitReadyFastPolls
// polls back to back, then 1 ms apart, and hr::kTimeout after core::kSpiWaitReadyLimit polls.
// *statusByte gets the last status read.
Status WaitReady(SpiPath& path, uint8_t* statusByte = nullptr);
// Writes the status register unless it already holds `value`; EWSR enables the write when
// `useEnableWriteStatus` is 1, WREN otherwise.
Status WriteStatus(SpiPath& path, uint8_t value, uint8_t useEnableWriteStatus);
// One page program of the record, waited for; the path is released afterwards.
Status PageProgram(SpiPath& path, const SpiPageRecord& record);

}  // namespace zarvex::spi
