// The register-driven SPI master of the older chips: each SPI byte is one register write
// followed by a busy wait; the chip select is asserted at the process-wide level.
#include "camera/chip/core.h"
#include "camera/chip/isp_registers.h"
#include "camera/base/spi_chip_select.h"
#include "camera/base/trace_log.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint8_t kWriteEnable = 0x06;
constexpr uint8_t kWriteDisable = 0x04;
constexpr uint8_t kEnableWriteStatus = 0x50;
constexpr uint8_t kReadStatus = 0x05;
constexpr uint8_t kWriteStatus = 0x01;
constexpr uint8_t kPageProgram = 0x02;
constexpr uint8_t kWriteInProgress = 0x01;
constexpr int kBusyPolls = 10;

}  // namespace

Status core::SelectFlash() { return WriteRegister(isp_reg::kSpiChipSelect, SpiChipSelectLevel()); }

Status core::ReleaseFlash() {
  return WriteRegister(isp_reg::kSpiChipSelect, static_cast<uint8_t>(2 - SpiChipSelectLevel()));
}

// Shifts one byte out and waits for the engine.
Status core::SpiShift(uint8_t byte) {
  if (Status s = WriteRegister(isp_reg::kSpiTransmit, byte)) return s;
  return SpiRegBusyWait();
}

Status core::SpiRegBusyWait() {
  if (!CheckExt()) return status::kPointer;
  // A byte normally finishes within its own request; after ten busy reads the wait gives up
  // and the callers' read-back finds a lost byte.
  Status s = status::kOk;
  for (int i = 0; i < kBusyPolls; ++i) {
    uint8_t busy = 0;
    s = ReadRegister(isp_reg::kSpiBusy, &busy);
    if (s == status::kOk && busy == 0) break;
  }
  return s;
}

Status core::SpiWriteEnable() {
  if (!CheckExt()) return status::kPointer;
  if (Status s = WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  if (Status s = SelectFlash()) return s;
  if (Status s = SpiShift(kWriteEnable)) return s;
  return ReleaseFlash();
}

Status core::SpiWriteDisable() {
  if (!CheckExt()) return status::kPointer;
  if (Status s = WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  return SpiShift(kWriteDisable);
}

Status core::SpiEnableWriteStatus() {
  if (!CheckExt()) return status::kPointer;
  if (Status s = WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  if (Status s = SelectFlash()) return s;
  if (Status s = SpiShift(kEnableWriteStatus)) return s;
  return ReleaseFlash();
}

Status core::SpiWaitReady(uint8_t* statusByte) {
  if (!CheckExt()) return status::kPointer;
  if (Status s = WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  for (uint32_t poll = 0; poll < kSpiWaitReadyLimit; ++poll) {
    if (poll >= kSpiWaitReadyFastPolls) platform::Sleep(1);
    uint8_t value = 0, unused = 0;
    if (Status s = SelectFlash()) return s;
    if (Status s = SpiShift(kReadStatus)) return s;
    if (Status s = ReadRegister(isp_reg::kSpiReceive, &unused)) return s;
    if (Status s = SpiRegBusyWait()) return s;
    if (Status s = ReadRegister(isp_reg::kSpiReceived, &value)) return s;
    if (Status s = ReleaseFlash()) return s;
    if (statusByte) *statusByte = value;
    if (!(value & kWriteInProgress)) return status::kOk;
  }
  LOG_STATUS(status::kTimeout);
  return status::kTimeout;
}

Status core::SpiWriteStatus(uint8_t value, uint8_t useEnableWriteStatus) {
  if (!CheckExt()) return status::kPointer;
  uint8_t current = 0;
  if (Status s = SpiWaitReady(&current)) return s;
  if (current == value) return status::kOk;
  if (Status s = useEnableWriteStatus == 1 ? SpiEnableWriteStatus() : SpiWriteEnable()) return s;
  if (Status s = WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  if (Status s = SelectFlash()) return s;
  if (Status s = SpiShift(kWriteStatus)) return s;
  if (Status s = SpiShift(value)) return s;
  if (Status s = ReleaseFlash()) return s;
  return SpiWaitReady();
}

Status core::SpiPageProgram(const SpiPageRecord& record) {
  if (!CheckExt()) return status::kPointer;
  if (record.count > SpiPageRecord::kMaxData) {
    LOG_STATUS(status::kInvalidArg);
    return status::kInvalidArg;
  }
  // The page program's own engine switch fails without a log line.
  if (Status s = WriteRegisterUnlogged(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)) return s;
  if (Status s = SpiWriteEnable()) return s;
  if (Status s = SelectFlash()) return s;
  if (Status s = SpiShift(kPageProgram)) return s;
  for (uint8_t a : record.address)
    if (Status s = SpiShift(a)) return s;
  for (uint16_t i = 0; i < record.count; ++i) {
    if (Status s = SpiRegBusyWait()) return s;
    if (Status s = WriteRegister(isp_reg::kSpiTransmit, record.data[i])) return s;
  }
  if (Status s = ReleaseFlash()) return s;
  if (Status s = SpiWaitReady()) return s;
  if (Status s = SpiWriteDisable()) return s;
  return WriteRegister(isp_reg::kSpiEngineEnable, 0);
}

}  // namespace zarvex
