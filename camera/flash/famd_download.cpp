// CoreFamD's download: the chip's bank state read first, the part's instruction set with the
// command slot 8 cleared, the part unlocked, then the standard erase, write and verify; and,
// for images that ask for it, the prefix-keeping patch of sector 7. A chip that runs from a
// code slot needs the code-slot download, which is not built: it answers 0x80004001.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/flash/family_download.h"
#include "camera/flash/family_soft_reset.h"
#include "camera/flash/flash_parts.h"
#include "camera/flash/rom_switch.h"
#include "camera/link/xu_controls.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

constexpr uint8_t kSlotChosen = 0x01;    // 0x20DA bit 0: the code was chosen through the prefix
constexpr uint8_t kUpperBank = 0x80;     // 0x20D9 bit 7: the code runs from 0x8000
constexpr uint8_t kClearedCommandSlot = 8;
constexpr uint32_t kUnlockSettleMs = 500;
constexpr uint32_t kRestartSettleMs = 100;
constexpr uint8_t kKeepPrefix = 0x87;    // *extra asking for the patch
constexpr uint32_t kPrefixSector = 7;
constexpr uint32_t kSectorSize = core::kSectorSize;
constexpr uint32_t kPrefixFields[] = {0x6C, 0x7C, 0xAC, 0xBC};
constexpr uint32_t kPrefixFieldSize = 16;

Status ClearCommandSlot(MyCoreExtBase& e) {
  const uint8_t index = kClearedCommandSlot, value = 0xFF;
  if (Status s = e.pExt()->SetXU(xu::XU_SF_COMMAND_INDEX, 1, &index)) return s;
  return e.pExt()->SetXU(xu::XU_SF_COMMAND_VALUE, 1, &value);
}

// Sector 7 read back, the image's four entry fields laid over it, erased and written again.
// Only fields the image holds are taken; the camera keeps the others. Failed block writes are
// logged only.
Status KeepPrefix(FamilyDownload& run) {
  MyCoreExtBase& e = run.Engine();
  uint32_t block = 0;
  if (Status s = e.TransferBlock(&block)) return s;
  if (block == 0) return status::kFail;
  const uint32_t start = kPrefixSector * kSectorSize;
  std::vector<uint8_t> sector(kSectorSize, 0xFF);
  for (uint32_t off = 0; off < kSectorSize; off += block)
    if (Status s = e.Read_Block(start + off, std::min(block, kSectorSize - off), sector.data() + off)) return s;
  for (uint32_t field : kPrefixFields)
    if (start + field + kPrefixFieldSize <= run.Size())
      std::memcpy(sector.data() + field, run.Image() + start + field, kPrefixFieldSize);
  if (Status s = e.SectorErase(kPrefixSector)) return s;
  for (uint32_t off = 0; off < kSectorSize; off += block) {
    if (e.Write_Block(start + off, std::min(block, kSectorSize - off), sector.data() + off) == status::kOk)
      LOG_INF("Tricky ok");
    else
      LOG_ERR("Write prefix data fail");
  }
  return status::kOk;
}

}  // namespace

Status DownloadCodeBank(FamilyDownload& run, int reset, int eraseAll, const uint8_t* extra) {
  MyCoreExtBase& e = run.Engine();
  uint8_t slotState = 0, bankState = 0;
  if (e.ReadRegister(kBankModeRegister, &slotState) != status::kOk) slotState = 0;
  if (e.ReadRegister(kBankStateRegister, &bankState) != status::kOk) bankState = 0;
  run.Report(FamilyDownload::kStateStart, 5);
  if (run.FlashType() == flash_type::kUnknown) run.SetFlashType(flash_type::kExtension);

  bool downloaded = false;
  Status result = e.UpdateFlashCommand(run.FlashType());
  if (result == status::kOk) result = ClearCommandSlot(e);
  uint32_t count = 0;
  if (result == status::kOk) {
    run.CountSectors(eraseAll != 0, &count);  // the type is never 0 here
    LOG_INF("## Erase %d sectors ##", static_cast<int>(count));
    result = e.Flash_Unlock(run.FlashType());
  }
  if (result == status::kOk && ((slotState & kSlotChosen) || (bankState & kUpperBank))) {
    LOG_ERR("The code-slot download is not built\r\n");
    result = status::kNotImplemented;
  } else if (result == status::kOk) {
    downloaded = true;
    platform::Sleep(kUnlockSettleMs);
    run.LogEraseStart(count, true);
    result = run.EraseSectors(count);
    if (result == status::kOk) result = run.WriteAndVerify();
  }
  // The patch runs after a failed download too; the download's failure stays the result.
  if (downloaded && extra && *extra == kKeepPrefix) {
    const Status patched = KeepPrefix(run);
    if (result == status::kOk) result = patched;
  }
  if (reset) {
    FamilySoftReset(e);
    platform::Sleep(kRestartSettleMs);
  }
  run.Finish();
  return result;
}

}  // namespace zarvex
