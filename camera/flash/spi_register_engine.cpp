// The core's register SPI engine operations: the flash instructions over the byte engine.
#include "camera/chip/isp_registers.h"
#include "camera/flash/spi_instructions.h"

namespace zarvex {

Status core::SpiRegBusyWait() {
  if (!CheckExt()) return status::kPointer;
  // A byte normally finishes within its own request; after ten busy reads the wait gives up
  // and the callers' read-back finds a lost byte.
  Status s = status::kOk;
  for (int i = 0; i < 10; ++i) {
    uint8_t busy = 0;
    s = ReadRegister(isp_reg::kSpiBusy, &busy);
    if (s == status::kOk && busy == 0) break;
  }
  return s;
}

namespace {

Status OnEngine(core& context, Status (*instruction)(SpiPath&)) {
  SpiPathRegisterEngine engine(context);
  return instruction(engine);
}

}  // namespace

Status core::SpiWriteEnable() { return CheckExt() ? OnEngine(*this, spi::WriteEnable) : status::kPointer; }
Status core::SpiWriteDisable() { return CheckExt() ? OnEngine(*this, spi::WriteDisable) : status::kPointer; }
Status core::SpiEnableWriteStatus() { return CheckExt() ? OnEngine(*this, spi::EnableWriteStatus) : status::kPointer; }

Status core::SpiWaitReady(uint8_t* statusByte) {
  if (!CheckExt()) return status::kPointer;
  SpiPathRegisterEngine engine(*this);
  return spi::WaitReady(engine, statusByte);
}

Status core::SpiWriteStatus(uint8_t value, uint8_t useEnableWriteStatus) {
  if (!CheckExt()) return status::kPointer;
  SpiPathRegisterEngine engine(*this);
  return spi::WriteStatus(engine, value, useEnableWriteStatus);
}

Status core::SpiPageProgram(const SpiPageRecord& record) {
  if (!CheckExt()) return status::kPointer;
  SpiPathRegisterEngine engine(*this);
  return spi::PageProgram(engine, record);
}

}  // namespace zarvex
