// Whether the flash is held write-protected by its pin: only when the firmware declares that it
// uses one ("FWPO" at 0x0700), and then by the family's pin bit in 0x2045 (low = protected).
// CoreFamH firmware may instead carry a customer tag ("DELL" at 0x0708) under which the host
// drives the pin high itself; its boot ROM (0x3C71:0x0B19 rev 0x0100) is never protected.
#include <cstring>

#include "camera/base/trace_log.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/flash/spi_instructions.h"
#include "camera/flash/spi_path.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint16_t kOptionTag = 0x0700;
constexpr uint16_t kCustomerTag = 0x0708;
constexpr uint16_t kPinOutputEnable = 0x2041;
constexpr uint16_t kPinOutputLevel = 0x2043;
constexpr uint16_t kPinLevels = 0x2045;
constexpr char kWriteProtectOption[] = "FWPO";
constexpr char kCustomerPinHandling[] = "DELL";
constexpr uint32_t kPinSettleMs = 50;  // a driven pin reads high within this
constexpr uint16_t kRomVid = 0x3C71, kRomPid = 0x0B19, kRomRev = 0x0100;

// Four tag registers; a failed read leaves its byte 0, so the tag does not match.
bool TagIs(core& engine, uint16_t first, const char* tag) {
  uint8_t bytes[4] = {};
  for (uint16_t i = 0; i < 4; ++i) engine.ReadRegister(static_cast<uint16_t>(first + i), &bytes[i]);
  return std::memcmp(bytes, tag, 4) == 0;
}

}  // namespace

Status MyCoreExtBase::CheckWriteProtected() {
  if (!CheckExt()) return status::kPointer;
  const FamilyTraits& traits = *traits_;
  if (traits.customerPinTag) {
    const DeviceContext& d = Device();
    if (d.VID == kRomVid && d.PID == kRomPid && d.REV == kRomRev) return 0;
    if (TagIs(*this, kCustomerTag, kCustomerPinHandling)) {
      LOG_INF("ZARE #WP");
      WriteRegister(kPinOutputEnable, 1);
      WriteRegister(kPinOutputLevel, 1);
      return 0;
    }
  }
  if (!TagIs(*this, kOptionTag, kWriteProtectOption)) return 0;
  if (traits.writeProtectPinBit < 0) return 0;
  uint8_t levels = 0;  // a failed read counts as a low pin
  ReadRegister(kPinLevels, &levels);
  return (levels & (1u << traits.writeProtectPinBit)) ? 0 : 1;
}

Status MyCoreExtBase::DriveWriteProtectPinHigh() {
  if (!CheckExt()) return status::kPointer;
  if (traits_->writeProtectPinBit < 0) return status::kNotImplemented;
  const uint8_t mask = static_cast<uint8_t>(1u << traits_->writeProtectPinBit);
  if (Status s = WriteRegister(kPinOutputEnable, mask)) return s;
  if (Status s = WriteRegister(kPinOutputLevel, mask)) return s;
  platform::Sleep(kPinSettleMs);
  return status::kOk;
}

Status MyCoreExtBase::GetWriteProtectState(WriteProtectState* state) {
  if (!CheckExt()) return status::kPointer;
  if (!state) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  *state = {};
  state->optionTag = TagIs(*this, kOptionTag, kWriteProtectOption);
  state->customerTag = traits_->customerPinTag && TagIs(*this, kCustomerTag, kCustomerPinHandling);
  state->pinBit = traits_->writeProtectPinBit;
  if (state->pinBit >= 0) {
    uint8_t levels = 0;
    if (Status s = ReadRegister(kPinLevels, &levels)) return s;
    state->pinHigh = (levels >> state->pinBit) & 1;
  }
  uint8_t value = 0;
  Status s = status::kNotImplemented;
  if (traits_->unlock == FlashUnlock::kRegisterEngine) {
    SpiPathRegisterEngine engine(*this);
    s = spi::WaitReady(engine, &value);
    engine.Release();
  } else if (traits_->unlock == FlashUnlock::kSpiMaster) {
    SpiPathMaster master(*this);
    const uint8_t readStatus[] = {spi::kReadStatus};
    s = master.Transfer(readStatus, {&value, 1});
  }
  state->statusReadable = s == status::kOk;
  if (state->statusReadable) state->status = value;
  return status::kOk;
}

}  // namespace zarvex
