/*
 * Claim switches the byte engine on, Transfer frames each instruction between two chip-select
 * writes, and Release switches the engine off.
 */
#include "camera/base/spi_chip_select.h"
#include "camera/chip/isp_registers.h"
#include "camera/flash/spi_path.h"

namespace zarvex {

Status SpiPathRegisterEngine::Claim(bool logged) {
  // logged picks the logging or the unlogged register write; both write the same value.
  return logged ? context_.WriteRegister(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn)
                : context_.WriteRegisterUnlogged(isp_reg::kSpiEngineEnable, isp_reg::kSpiEngineOn);
}

Status SpiPathRegisterEngine::Release() { return context_.WriteRegister(isp_reg::kSpiEngineEnable, 0); }

Status SpiPathRegisterEngine::Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) {
  const uint8_t level = SpiChipSelectLevel();
  Status s = context_.WriteRegister(isp_reg::kSpiChipSelect, level);
  for (size_t i = 0; s == status::kOk && i < out.size(); ++i) {
    s = context_.WriteRegister(isp_reg::kSpiTransmit, out[i]);
    if (s == status::kOk) s = context_.SpiRegBusyWait();
  }
  for (size_t i = 0; s == status::kOk && i < in.size(); ++i) {
    uint8_t clocked = 0;
    s = context_.ReadRegister(isp_reg::kSpiReceive, &clocked);
    if (s == status::kOk) s = context_.SpiRegBusyWait();
    if (s == status::kOk) s = context_.ReadRegister(isp_reg::kSpiReceived, &in[i]);
  }
  // The release level is 2 - level, so 0 becomes 2 and 2 becomes 0; after any failure it is not
  // written.
  if (s == status::kOk) s = context_.WriteRegister(isp_reg::kSpiChipSelect, static_cast<uint8_t>(2 - level));
  return s;
}

}  // namespace zarvex
