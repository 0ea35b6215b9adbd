// The sector engine every family core shares: transfer blocks at an address, sector erases
// (one, or a range from the top down behind a destroyed code signature), and the erase-then-
// write and the read of one whole sector.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/chip/chip_codes.h"
#include "camera/flash/code_bank.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/link/xu_controls.h"
#include "platform/os/clock.h"

namespace zarvex {
namespace {

// The block, erase and ISP requests go through extension-unit controls: CheckExt guards each
// entry, an address is set on a control before its data moves, and ChipFamilyTraits picks the
// per-family behaviour. SectorEraseRange makes sure ISP is on and destroys the code signature
// through ClearCodeSignature before erasing anything. Write_Sector either rebuilds the sector from
// the boot ROM in transfer-sized blocks through WriteSectorBlocks, or hands the whole sector to
// the core's download routine; Upload_Sector reads through the core's upload routine. The delays
// below pace the device between requests.
constexpr uint32_t kSignatureInCode = 0x100;
constexpr uint32_t kIspSettleMs = 300;
constexpr uint32_t kEraseSettleMs = 50;
constexpr int kWriteSectorEraseRetries = 3;
constexpr uint32_t kEraseRetryPauseMs = 200;
constexpr uint32_t kWriteSectorSettleMs = 100;

}  // namespace

// Without an ext object the traits fall back to those of the kNotRecognised chip code, so callers
// still get a traits record.
const FamilyTraits& MyCoreExtBase::ChipFamilyTraits() const {
  return TraitsOf(FamilyForChip(pExt() ? pExt()->ChipCode : chip_code::kNotRecognised));
}

// flashType is unsigned, so only the upper bound needs checking; any value above kLastFlashType is
// logged and refused.
bool MyCoreExtBase::CheckFlashType(uint8_t flashType) {
  if (flashType <= kLastFlashType) return true;
  LOG_ERR("CHKInputFlashType error.");
  return false;
}

// Reports the length the device gives for its data control, the same query WriteSectorFromRom
// makes for its block size.
Status MyCoreExtBase::TransferBlock(uint32_t* length) {
  if (!CheckExt()) return status::kPointer;
  return QueryLength(xu::XU_SF_DATA, length);
}

// Sets the flash address, then reads length bytes of the data control into a scratch buffer; out
// is written only after the read succeeds and must hold length bytes.
Status MyCoreExtBase::Read_Block(uint32_t address, uint32_t length, uint8_t* out) {
  LOG_IN("MyCoreExtBase::Read_Block");
  if (!CheckExt()) return status::kPointer;
  if (MissingParameter(out)) return status::kInvalidArg;
  if (Status s = SetAddress(xu::XU_SF_ADDRESS, address)) return s;
  std::vector<uint8_t> block(length);
  if (Status s = GetBytes(xu::XU_SF_DATA, length, block.data())) return s;
  std::memcpy(out, block.data(), length);
  LOG_OUT("MyCoreExtBase::Read_Block");
  return status::kOk;
}

Status MyCoreExtBase::Write_Block(uint32_t address, uint32_t length, const uint8_t* data) {
  LOG_IN("MyCoreExtBase::Write_Block");
  if (!CheckExt()) return status::kPointer;
  if (MissingParameter(data)) return status::kInvalidArg;
  if (Status s = SetAddress(xu::XU_SF_ADDRESS, address)) return s;
  if (Status s = SetBytes(xu::XU_SF_DATA, length, data)) return s;
  LOG_OUT("MyCoreExtBase::Write_Block");
  return status::kOk;
}

// The erase control takes a byte address, so sector n becomes n * kSectorSize.
Status MyCoreExtBase::SectorErase(uint32_t sector) {
  if (!CheckExt()) return status::kPointer;
  return SetAddress(xu::XU_SF_SECTOR_ERASE, sector * kSectorSize);
}

// Reads the enable byte first and writes only when it is not 1; a settleMs of 0 skips the pause,
// as SectorEraseRange asks, while ClearCodeSignature waits kIspSettleMs.
Status MyCoreExtBase::MakeSureIspEnabled(uint32_t settleMs) {
  LOG_INF("Check ISP Enable");
  uint8_t enabled = 0;
  if (Status s = GetBytes(xu::XU_ISP_ENABLE, 1, &enabled)) return s;
  if (enabled == 1) {
    LOG_INF("already enabled.");
    return status::kOk;
  }
  LOG_INF("ISP Enable");
  if (Status s = SetByte(xu::XU_ISP_ENABLE, 1)) return s;
  if (settleMs) platform::Sleep(settleMs);
  return status::kOk;
}

Status MyCoreExtBase::SectorEraseRange(uint32_t first, uint32_t end, EraseProgressCallback progress) {
  LOG_IN("MyCoreExtBase::SectorEraseRange");
  if (!CheckExt()) return status::kPointer;
  if (Status s = MakeSureIspEnabled(0)) return s;
  Status s = ClearCodeSignature();
  if (s != status::kOk) return s;
  // The first sector goes last, so a cut leaves the header (already without its signature)
  // for as long as possible.
  int attempted = 0;
  // A signed 64-bit index lets the loop pass below first when first is 0 without unsigned
  // wraparound: first 0 and end 3 erase sectors 2, 1, 0, and end <= first erases nothing and
  // returns the signature status.
  for (int64_t i = static_cast<int64_t>(end) - 1; i >= static_cast<int64_t>(first); --i, ++attempted) {
    // end - i counts up from 1: with first 0 and end 3 the logs read 1/3, 2/3, 3/3.
    LOG_INF("Erasing:%d/%d", static_cast<int>(end - i), static_cast<int>(end));
    s = SectorErase(static_cast<uint32_t>(i));
    // Integer progress: with end 20 the divisor is 20 / 5 + 1 = 5, so the first erase reports 1
    // and the twentieth (attempted 19) reports 24 / 5 = 4. It is reported before the erase's
    // status is checked, so a failed erase reports too.
    if (progress) progress((5 + attempted) / (static_cast<int>(end) / 5 + 1));
    if (s != status::kOk) {
      LOG_STATUS(s);
      return s;
    }
    platform::Sleep(kEraseSettleMs);
  }
  LOG_OUT("MyCoreExtBase::SectorEraseRange");
  return s;
}

Status MyCoreExtBase::ClearCodeSignature() {
  LOG_IN("MyCoreExtBase::ClearCodeSignature");
  if (!CheckExt()) return status::kPointer;
  const FamilyTraits& chip = ChipFamilyTraits();
  uint32_t address = 0;
  // kFlashStart leaves address 0; kCodeBank ORs 0x100 into the bank offset, so a bank at 0x10000
  // has its signature bytes written at 0x10100.
  switch (chip.signature) {
    case SignaturePlace::kFlashStart: break;
    case SignaturePlace::kCodeHeader: address = kSignatureInCode; break;
    case SignaturePlace::kCodeBank:
      if (Status s = GetDeviceCodeOffset_FamD(*this, &address)) return s;
      address |= kSignatureInCode;
      break;
  }
  // Only families flagged signatureNeedsIsp enable ISP here, waiting kIspSettleMs when it was off.
  if (chip.signatureNeedsIsp)
    if (Status s = MakeSureIspEnabled(kIspSettleMs)) return s;
  // Programming only clears bits: two zero bytes destroy whatever signature is there.
  const uint8_t zeros[2] = {0, 0};
  return WriteFlashBlock(address, sizeof zeros, zeros);
}

// The code-bank chips write a sector from their boot ROM, block by block, with retries of
// their own: the erase is tried up to three more times (and the sector written anyway), each
// block once more.
Status MyCoreExtBase::WriteSectorFromRom(const uint8_t* data, uint32_t sector, uint8_t flashType) {
  // The device is reset to its ROM and the flash unlocked for flashType before the block size is
  // asked for.
  if (Status s = ResetToROMBeforeDL()) return s;
  if (Status s = Flash_Unlock_Base(flashType)) return s;
  platform::Sleep(kIspSettleMs);
  uint32_t block = 0;
  if (Status s = QueryLength(xu::XU_SF_DATA, &block)) return s;
  // Only the second query's length is used; block is zeroed first so nothing from the first answer
  // carries over.
  block = 0;
  if (Status s = QueryLength(xu::XU_SF_DATA, &block)) return s;
  // A camera without a transfer block would never advance through the sector.
  if (block == 0) {
    LOG_STATUS(status::kFail);
    return status::kFail;
  }

  if (SectorErase(sector) != status::kOk) {
    for (int retry = 0; retry < kWriteSectorEraseRetries; ++retry) {
      LOG_ERR("erase sector %d fail. retry...", static_cast<int>(sector));
      platform::Sleep(kEraseRetryPauseMs);
      if (SectorErase(sector) == status::kOk) {
        LOG_INF("retry erase sector %d ok", static_cast<int>(sector));
        break;
      }
    }
  }
  if (Status s = WriteSectorBlocks(sector * kSectorSize, data, block)) return s;
  platform::Sleep(kWriteSectorSettleMs);
  return status::kOk;
}

Status MyCoreExtBase::WriteSectorBlocks(uint32_t start, const uint8_t* data, uint32_t block) {
  // A zero block would never advance offset, so it fails at once.
  if (block == 0) return status::kFail;
  // Were the sector 4096 bytes with a 1000-byte block, the lengths would be 1000 four times and
  // then 96; data must hold a whole sector.
  for (uint32_t offset = 0; offset < kSectorSize; offset += block) {
    const uint32_t length = std::min(block, kSectorSize - offset);
    // Each block gets one repeat; a second failure ends the sector with that status, leaving the
    // earlier blocks written.
    if (Write_Block(start + offset, length, data + offset) == status::kOk) continue;
    if (Status s = Write_Block(start + offset, length, data + offset)) return s;
  }
  return status::kOk;
}

Status MyCoreExtBase::ReadSectorBlocks(uint32_t start, uint8_t* out, uint32_t block) {
  if (block == 0) return status::kFail;
  // Same stepping and single repeat as WriteSectorBlocks, reading into out, which must hold a
  // whole sector.
  for (uint32_t offset = 0; offset < kSectorSize; offset += block) {
    const uint32_t length = std::min(block, kSectorSize - offset);
    if (Read_Block(start + offset, length, out + offset) == status::kOk) continue;
    if (Status s = Read_Block(start + offset, length, out + offset)) return s;
  }
  return status::kOk;
}

Status MyCoreExtBase::Write_Sector(const uint8_t* data, uint32_t sector, uint8_t flashType) {
  LOG_IN("MyCoreExtBase::Write_Sector");
  if (!CheckExt()) return status::kPointer;
  if (MissingParameter(data)) return status::kInvalidArg;
  // Families whose erase counts from the code bank take the ROM path, which passes flashType on
  // without CheckFlashType.
  if (ChipFamilyTraits().eraseCountsFromCode) return WriteSectorFromRom(data, sector, flashType);
  if (!CheckFlashType(flashType)) return status::kBadFlashType;
  if (Status s = UpdateFlashCommand(flashType)) {
    LOG_STATUS(s);
    return s;
  }
  // Other families send the one sector as the download range [start, start + kSectorSize).
  const uint32_t start = sector * kSectorSize;
  return core::BasicDownloadSF({data, kSectorSize}, flashType, start, start + kSectorSize, nullptr, nullptr, nullptr,
                               start);
}

Status MyCoreExtBase::Erase_Sector(uint32_t sector, uint8_t flashType) {
  if (!CheckExt()) return status::kPointer;
  const FamilyTraits& chip = ChipFamilyTraits();
  // For these families the sector counts from the current code bank: bank / kSectorSize sectors
  // are added, and if the bank lookup fails the sector is used unchanged.
  if (chip.eraseCountsFromCode) {
    uint32_t bank = 0;
    if (GetDeviceCodeOffset_FamD(*this, &bank) == status::kOk) sector += bank / kSectorSize;
  }
  // The erase's status alone is returned; the command upload and ISP enable statuses are not
  // looked at.
  if (chip.erasePreparesFlash) {
    core::UploadFlashCommand(flashType);
    SetByte(xu::XU_ISP_ENABLE, 1);
  }
  return SectorErase(sector);
}

Status MyCoreExtBase::Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType) {
  LOG_DBG("In Upload_Sector()");
  if (!CheckExt()) return status::kPointer;
  if (MissingParameter(out)) return status::kInvalidArg;
  if (!CheckFlashType(flashType) || UpdateFlashCommand(flashType) != status::kOk) return status::kBadFlashType;
  // Only the low 24 bits of sector are used: 0x01000005 reads sector 5.
  const uint32_t start = (sector & 0xFFFFFF) * kSectorSize;
  // Read aside: only a whole sector is handed back.
  std::vector<uint8_t> sectorBytes(kSectorSize, 0xFF);
  const Status s = core::BasicUploadSF(sectorBytes, flashType, start, start + kSectorSize, nullptr, start);
  // out is filled only on success; on failure it keeps its previous contents.
  if (s == status::kOk) std::memcpy(out, sectorBytes.data(), kSectorSize);
  return s;
}

}  // namespace zarvex
