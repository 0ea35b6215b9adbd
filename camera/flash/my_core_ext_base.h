// The shared implementation of the flash engines. Every family core and the camera state
// record are MyCoreExtBase objects; a family supplies only its traits.
#pragma once
#include "camera/flash/family_traits.h"
#include "camera/chip/core.h"
#include "camera/flash/flash_identification.h"
#include "camera/link/xu_controls.h"

namespace zarvex {

class MyCoreExtBase : public core {
 public:
  explicit MyCoreExtBase(Family family) : traits_(&TraitsOf(family)) {}
  MyCoreExtBase(Family family, DeviceContext& device) : core(device), traits_(&TraitsOf(family)) {}
  virtual ~MyCoreExtBase() = default;
  MyCoreExtBase(const MyCoreExtBase&) = delete;
  MyCoreExtBase& operator=(const MyCoreExtBase&) = delete;

  const FamilyTraits& Traits() const { return *traits_; }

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
  // Erases one 4 KB sector through control 13; no retries (those are the callers').
  Status SectorErase(uint32_t sector);
  // Reads the 4096 bytes of a sector (low 24 bits of its number) into out; out is untouched
  // on failure.
  Status Upload_Sector(uint8_t* out, uint32_t sector, uint8_t flashType);

  // XU_ISP_ENABLE: 1 gives the host the flash (ISP mode); what 0 does depends on the chip.
  Status SetISPEnable(uint8_t value) { return CheckExt() ? SetByte(xu::XU_ISP_ENABLE, value) : status::kPointer; }

  // Brings the chip into its boot ROM for the sector engine, by the chip's row (nothing for
  // chips without one); the status of the last write or restart.
  Status ResetToROMBeforeDL();
  static constexpr uint16_t kRomLatchRegister = 0x2C0A;  // the next restart boots the ROM

  // The held identification answer and the extension list of this engine.
  FlashIdState flashId;

 private:
  const FamilyTraits* traits_;
};

// The customisation layer; it has no state of its own.
class MyCoreExtBaseCustom : public MyCoreExtBase {
 public:
  using MyCoreExtBase::MyCoreExtBase;
};

}  // namespace zarvex
