/*
 * Locates the running code and the custom sector in flash. The FamD path takes the code bank from
 * a register. The FamH path reads the first flash block and lets its prefix choose the slot. Each
 * custom-sector lookup starts from its code offset and accepts an address only when the 4 bytes
 * there carry the custom-sector marker; otherwise it answers address 0 with kNotImplemented.
 */
#include "camera/flash/device_layout.h"

#include <cstring>
#include <vector>

#include "camera/base/trace_log.h"
#include "camera/chip/chip_traits.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/image/custom_sector.h"
#include "camera/image/famh_layout.h"
#include "camera/image/image_view.h"

namespace zarvex {
namespace {

constexpr uint32_t kLayoutFlagWord = 9;  // the four bytes whose third is the prefix's layout flag

Status NoCustomSector(uint32_t* address) {
  *address = 0;
  return status::kNotImplemented;
}

}  // namespace

// Example: a register value of 0x83 has bit 7 set and gives 0x8000, while 0x03 gives 0.
Status GetDeviceCodeOffset_FamD(core& engine, uint32_t* offset) {
  uint8_t bank = 0;
  if (Status s = engine.ReadRegister(device_layout::kCodeBankRegister, &bank)) return s;
  *offset = (bank & device_layout::kUpperBank) ? device_layout::kUpperBankOffset : 0;
  return status::kOk;
}

Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset) {
  uint32_t block = 0;
  if (Status s = engine.TransferBlock(&block)) return s;
  // A read that returns nothing must not look like a prefix: the first byte starts as 0xFF.
  std::vector<uint8_t> first(block, 0);
  if (block) first[0] = 0xFF;
  if (Status s = engine.Read_Block(0, block, first.data())) return s;
  const ImageView view(first);
  if (!famh::HasPrefixSignature(view)) {
    *offset = 0;
    return status::kOk;
  }
  return GetFWCodeOffset_FamH(first.data(), first.size(), offset);
}

Status GetDeviceCustomSector_FamD(core& engine, uint32_t* address) {
  uint32_t offset = 0;
  if (Status s = GetDeviceCodeOffset_FamD(engine, &offset)) return s;
  // Only chips that map to Family::D step into the bank, so in the upper bank the marker is read
  // at 0x8000 + 0x2000 = 0xA000. Any other chip served here is read at the bank start.
  if (FamilyForChip(engine.pExt()->ChipCode) == Family::D) offset += device_layout::kCustomSectorInBank;
  uint8_t marker[4] = {};
  if (Status s = engine.ReadFlashBlock(offset, 4, marker)) return s;
  if (!custom_sector::HasMarker(ImageView(marker, 4), 0)) return NoCustomSector(address);
  *address = offset;
  return status::kOk;
}

Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address) {
  uint32_t offset = 0;
  if (Status s = GetDeviceCodeOffset_FamH(engine, &offset)) return s;
  uint8_t field[4] = {};
  if (Status s = engine.ReadFlashBlock(offset + famh::kCustomSectorAddress, 4, field)) return s;
  const uint32_t relative = ImageView(field, 4).Address20(0);
  if (relative == 0) return NoCustomSector(address);
  uint8_t flags[4] = {};
  if (Status s = engine.ReadFlashBlock(kLayoutFlagWord, 4, flags)) return s;
  // Flag 1 or 0xFE: the header's addresses count from the flash start, not from the slot.
  const uint32_t base = (flags[2] == 1 || flags[2] == 0xFE) ? 0 : offset;
  uint8_t marker[4] = {};
  // Example: with the slot at 0x10000 and a relative address of 0x3000, flag 1 gives 0x3000 and
  // any other flag gives 0x13000.
  if (Status s = engine.ReadFlashBlock(base + relative, 4, marker)) return s;
  if (!custom_sector::HasMarker(ImageView(marker, 4), 0)) return NoCustomSector(address);
  *address = base + relative;
  return status::kOk;
}

}  // namespace zarvex
