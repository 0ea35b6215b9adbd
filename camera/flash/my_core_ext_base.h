// The shared implementation of the flash engines. Every family core and the camera state
// record are MyCoreExtBase objects; a family supplies only its traits.
#pragma once
#include <cstdint>
#include <span>

#include "camera/flash/family_traits.h"
#include "camera/chip/core.h"
#include "camera/flash/flash_identification.h"
#include "camera/link/xu_controls.h"

#include "zarvex/write_protect.h"

namespace zarvex {

// Called with a percentage-like value as a range erase goes.
using EraseProgressCallback = void (*)(int value);

class MyCoreExtBase : public core {
 public:
  explicit MyCoreExtBase(Family family) : traits_(&TraitsOf(family)) {}
  MyCoreExtBase(Family family, DeviceContext& device) : core(device), traits_(&TraitsOf(family)) {}
  virtual ~MyCoreExtBase() = default;
  MyCoreExtBase(const MyCoreExtBase&) = delete;
  MyCoreExtBase& operator=(const MyCoreExtBase&) = delete;

  const FamilyTraits& Traits() const { return *traits_; }
  // The traits of the family that serves the camera's chip: what depends on the chip rather
  // than on the engine a caller happens to hold.
  const FamilyTraits& ChipFamilyTraits() const;

  // The fitted flash part by the family's read method; 1 when no type was found.
  Status Get_FlashType(uint8_t* type) {
    return IdentifyFlashType(*this, flashId, traits_->flashIdMethod, traits_->getFlashType, type);
  }
  Status GetFlashSizeAndName(int type, uint32_t* size, char* name) {
    return zarvex::GetFlashSizeAndName(*this, flashId, type, size, name);
  }
  Status UpdateFlashCommand(uint8_t type, const ExtensionList* list = nullptr) {
    return zarvex::UpdateFlashCommand(*this, flashId, type, list);
  }

  // Sector engine: flash types 0..75 are known; any other logs "CHKInputFlashType error."
  // and the operation answers status::kBadFlashType.
  static constexpr uint8_t kLastFlashType = 75;
  static bool CheckFlashType(uint8_t flashType);
  // The camera's transfer block: the length of control 15, asked anew by every procedure.
  Status TransferBlock(uint32_t* length);
  // One transfer block at a flash address through controls 14 and 15; out is untouched on
  // failure.
  Status Read_Block(uint32_t address, uint32_t length, uint8_t* out);
  Status Write_Block(uint32_t address, uint32_t length, const uint8_t* data);
  // Erases one 4 KB sector through control 13; no retries (those are the callers').
  Status SectorErase(uint32_t sector);
  // Erases sectors [first, end) from the top down after switching flash access on and
  // destroying the code signature, so a cut leaves a camera that boots its ROM.
  Status SectorEraseRange(uint32_t first, uint32_t end, EraseProgressCallback progress);
  // Programs two zero bytes over the code signature.
  Status ClearCodeSignature();
  // Writes the 4096 bytes of the sector at flash address `start` block by block (`block` bytes
  // each), each failed block once more; reads them back the same way.
  Status WriteSectorBlocks(uint32_t start, const uint8_t* data, uint32_t block);
  Status ReadSectorBlocks(uint32_t start, uint8_t* out, uint32_t block);
  // Erases a sector and writes the 4096 bytes at data into it.
  Status Write_Sector(const uint8_t* data, uint32_t sector, uint8_t flashType);
  // Erases one sector as the camera-level erase does: on the code-bank chips the number counts
  // from the running bank; the chips that need it get the part's instruction set and flash
  // access first. No retries, no sleeps.
  Status Erase_Sector(uint32_t sector, uint8_t flashType);
  // Reads the 4096 bytes of a sector (low 24 bits of its number) into out; out is untouched
  // on failure.
  Status Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType);

  // XU_ISP_ENABLE: 1 gives the host the flash (ISP mode); what 0 does depends on the chip.
  Status SetISPEnable(uint8_t value) { return CheckExt() ? SetByte(xu::XU_ISP_ENABLE, value) : status::kPointer; }

  // Brings the chip into its boot ROM for the sector engine, by the chip's row (nothing for
  // chips without one); the status of the last write or restart.
  Status ResetToROMBeforeDL();
  static constexpr uint16_t kRomLatchRegister = 0x2C0A;  // the next restart boots the ROM

  // Clears the flash's status register (its block-protect bits): the base version checks the
  // flash type and always uses the register SPI engine; Flash_Unlock is the family's own.
  Status Flash_Unlock_Base(uint8_t flashType);
  Status Flash_Unlock(uint8_t flashType);
  // Waits until the SPI master is idle (bit 7 of 0x2C25 clear); 0x8000FFFF after about 3 s.
  Status sfSpiBusyWait();
  // 1 when the firmware declares a write-protect pin and the pin holds the flash protected,
  // 0 otherwise; register read failures count as "no tag".
  Status CheckWriteProtected();
  // Drives the family's write-protect pin high through 0x2041/0x2043 and gives it 50 ms to
  // settle; 0x80004001 without a pin.
  Status DriveWriteProtectPinHigh();
  // The tags, the pin and the status register (read where the family's SPI path allows).
  Status GetWriteProtectState(WriteProtectState* state);

  // The family range download: erase [from, to) by sectors, then write it by transfer blocks
  // from data + from (0xFF beyond data). No flash-access switch, no read-back: callers verify.
  Status BasicDownloadSF(std::span<const uint8_t> data, uint8_t flashType, uint32_t from, uint32_t to,
                         uint8_t* stage, uint8_t* percent, FlashProgressCallback callback);
  // The family range dump: flash [from, to) into out + from; 64-byte reads when the camera has
  // no bulk data control.
  Status BasicUploadSF(std::span<uint8_t> out, uint8_t flashType, uint32_t from, uint32_t to,
                       FlashProgressCallback callback);
  // The family download procedure: writes image[0, size) into the flash, the first transfer
  // block last, and reads everything back. image must stay readable (and writable: byte 2 and
  // the flash-mode byte may be patched) for 4096 bytes past size. state/progress may be null.
  Status Download_FW(uint8_t* image, uint32_t size, uint8_t flashType, int reserved1, int reserved2, uint8_t* state,
                     uint8_t* progress, int reset, int eraseAll, EraseProgressCallback callback, const uint8_t* extra);

  // The whole flash from address 0 into out: at least 64 KiB except where the family reads
  // code memory, which reads exactly `size`. out must hold that many bytes.
  Status Upload_FW(uint8_t* out, uint8_t flashType, uint32_t size, FlashProgressCallback callback);

  // The firmware sub-version word kept in flash (out[0] * 256 + out[1]); 1 when the flash
  // holds no image header, 0x80004001 where the family keeps none. The code-slot chips keep
  // it in the running slot, which `findCodeSlot` finds after the entry line (the prefix that
  // selects the slot is read by the device layer, GetDeviceCodeOffset_FamH); slot 0 without.
  using CodeSlotFinder = Status (*)(MyCoreExtBase& engine, uint32_t* offset);
  Status GetSubVersion(uint8_t* out4, CodeSlotFinder findCodeSlot = nullptr);

  // The held identification answer and the extension list of this engine.
  FlashIdState flashId;

 private:
  Status UnlockThroughRegisterEngine(uint8_t flashType);
  Status UnlockThroughSpiMaster(uint8_t flashType);
  Status MakeSureIspEnabled(uint32_t settleMs);
  Status UploadThroughCodeMemory(uint8_t* out, uint32_t size, FlashProgressCallback callback);
  Status WriteSectorFromRom(const uint8_t* data, uint32_t sector, uint8_t flashType);

  const FamilyTraits* traits_;
};

// The customisation layer; it has no state of its own.
class MyCoreExtBaseCustom : public MyCoreExtBase {
 public:
  using MyCoreExtBase::MyCoreExtBase;
};

}  // namespace zarvex
