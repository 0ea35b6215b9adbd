// Clearing the flash's status register (its block-protect bits) before an erase or a write:
// through the register SPI engine (the base version and CoreFamA/AF) or through the SPI
// master's write-enable and polled status-write sequence (CoreFamD/H). The status write is
// enabled with what the part's instruction set has: EWSR where it defines one (the SST part),
// WREN everywhere else.
#include "camera/base/trace_log.h"
#include "camera/flash/flash_command_set.h"
#include "camera/flash/flash_parts.h"
#include "camera/flash/my_core_ext_base.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint16_t kMasterData = 0x2C24;
constexpr uint16_t kMasterControl = 0x2C25;
constexpr uint16_t kMasterReadLow = 0x2C26;
constexpr uint16_t kMasterReadHigh = 0x2C27;
constexpr uint16_t kMasterPoll = 0x2C2A;
constexpr uint16_t kMasterPollMask = 0x2C2B;
constexpr uint16_t kMasterPollValue = 0x2C2C;
constexpr uint8_t kMasterPrepare = 0x10;
constexpr uint8_t kMasterStart = 1;
constexpr uint8_t kMasterBusy = 0x80;
constexpr uint8_t kWriteInProgress = 0x01;

constexpr uint32_t kBusyWaitStartMs = 100;
constexpr uint32_t kBusyWaitReads = 3001;

bool PartHasEnableWriteStatus(uint8_t flashType) {
  return BuiltInFlashCommandSet(FlashCommandClassOf(flashType))[FlashCommandSet::kEnableWriteStatus] != 0xFF;
}

uint8_t StatusWriteEnableOpcode(uint8_t flashType) {
  return BuiltInFlashCommandSet(FlashCommandClassOf(flashType))[PartHasEnableWriteStatus(flashType)
                                                                    ? FlashCommandSet::kEnableWriteStatus
                                                                    : FlashCommandSet::kWriteEnable];
}

}  // namespace

Status MyCoreExtBase::Flash_Unlock_Base(uint8_t flashType) {
  if (!CheckExt()) return status::kPointer;
  if (!CheckFlashType(flashType)) return status::kBadFlashType;
  return UnlockThroughRegisterEngine(flashType);
}

Status MyCoreExtBase::Flash_Unlock(uint8_t flashType) {
  switch (traits_->unlock) {
    case FlashUnlock::kNone:
      LOG_INF("This ASIC not support this feature, skip");
      return status::kOk;
    case FlashUnlock::kRegisterEngine:
      if (!CheckExt()) return status::kPointer;
      UnlockThroughRegisterEngine(flashType);  // its failure shows at the caller's compare
      return status::kOk;
    case FlashUnlock::kSpiMaster:
      return UnlockThroughSpiMaster(flashType);
  }
  return status::kOk;
}

Status MyCoreExtBase::UnlockThroughRegisterEngine(uint8_t flashType) {
  return SpiWriteStatus(0, PartHasEnableWriteStatus(flashType) ? 1 : 0);
}

Status MyCoreExtBase::UnlockThroughSpiMaster(uint8_t flashType) {
  LOG_IN("Flash_Unlock");
  if (!CheckExt()) return status::kPointer;
  // The part must be known before its status register is touched: by the extension files,
  // or else by its JEDEC answer.
  if (flashId.extensionList.empty()) GetListAndDecrypt(flashId.extensionList);
  if (flashId.heldAnswer == FlashIdAnswer{}) {
    if (Status s = ReadSF_ID(*this, &flashId.heldAnswer)) return s;
  }
  ExtensionFlashRecord record;
  if (ExtensionFlashCommandExplore(flashId.heldAnswer[0], flashId.heldAnswer[1], flashId.heldAnswer[2], record,
                                   &flashId.extensionList) != status::kOk) {
    FlashIdAnswer jedec{};
    if (Status s = ReadFlashIdBy(traits_->flashIdMethod, *this, &jedec, flash_id::kJedecId)) return s;
  }

  const int statusBytes = StatusRegisterBytes(flashType);
  // Write enable (EWSR or WREN, see above): a single transfer with nothing to read.
  Status s = WriteRegister(kMasterControl, kMasterPrepare);
  if (!s) s = WriteRegister(kMasterData, StatusWriteEnableOpcode(flashType));
  if (!s) s = WriteRegister(kMasterReadLow, 0);
  if (!s) s = WriteRegister(kMasterReadHigh, 0);
  if (!s) s = WriteRegister(kMasterPoll, 0);
  if (!s) s = WriteRegister(kMasterControl, kMasterStart);
  if (!s) s = sfSpiBusyWait();
  if (s) return s;
  // WRSR with zeros, then RDSR polled until the write-in-progress bit clears.
  s = WriteRegister(kMasterControl, kMasterPrepare);
  if (!s) s = WriteRegister(kMasterData, 0x01);
  for (int i = 0; !s && i < statusBytes; ++i) s = WriteRegister(kMasterData, 0x00);
  if (!s) s = WriteRegister(kMasterData, 0x05);
  if (!s) s = WriteRegister(kMasterReadLow, 1);
  if (!s) s = WriteRegister(kMasterReadHigh, 0);
  if (!s) s = WriteRegister(kMasterPollMask, kWriteInProgress);
  if (!s) s = WriteRegister(kMasterPollValue, 0);
  if (!s) s = WriteRegister(kMasterPoll, 1);
  if (!s) s = WriteRegister(kMasterControl, kMasterStart);
  if (!s) s = sfSpiBusyWait();
  LOG_OUT("Flash_Unlock");
  return s;
}

Status MyCoreExtBase::sfSpiBusyWait() {
  platform::Sleep(kBusyWaitStartMs);
  for (uint32_t read = 1; read <= kBusyWaitReads; ++read) {
    uint8_t control = 0;
    if (Status s = ReadRegister(kMasterControl, &control)) return s;
    platform::Sleep(1);
    if (read == kBusyWaitReads) break;
    if (!(control & kMasterBusy)) return status::kOk;
  }
  LOG_ERR("SpiBusyWait timeout");
  return status::kUnexpected;
}

}  // namespace zarvex
