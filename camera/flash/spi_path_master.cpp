#include "camera/flash/spi_path.h"

namespace zarvex {
namespace {

constexpr uint16_t kMasterData = 0x2C24;     // write: push a byte to send; read: pop a byte received
constexpr uint16_t kMasterControl = 0x2C25;  // 0x10 prepares, 1 starts
constexpr uint16_t kMasterReadLow = 0x2C26;  // bytes to read after sending
constexpr uint16_t kMasterReadHigh = 0x2C27;
constexpr uint16_t kMasterPoll = 0x2C2A;     // 0: a single transfer
constexpr uint8_t kMasterPrepare = 0x10;
constexpr uint8_t kMasterStart = 1;

}  // namespace

Status SpiPathMaster::Transfer(std::span<const uint8_t> out, std::span<uint8_t> in) {
  Status s = context_.WriteRegister(kMasterControl, kMasterPrepare);
  for (size_t i = 0; s == status::kOk && i < out.size(); ++i) s = context_.WriteRegister(kMasterData, out[i]);
  if (s == status::kOk) s = context_.WriteRegister(kMasterReadLow, static_cast<uint8_t>(in.size()));
  if (s == status::kOk) s = context_.WriteRegister(kMasterReadHigh, static_cast<uint8_t>(in.size() >> 8));
  if (s == status::kOk) s = context_.WriteRegister(kMasterPoll, 0);
  if (s == status::kOk) s = context_.WriteRegister(kMasterControl, kMasterStart);
  // A single transfer completes within its start request; the wait is the byte engine's.
  if (s == status::kOk) s = context_.SpiRegBusyWait();
  for (size_t i = 0; s == status::kOk && i < in.size(); ++i) s = context_.ReadRegister(kMasterData, &in[i]);
  return s;
}

}  // namespace zarvex
