#include "camera/device/code_slot.h"

#include <vector>

#include "camera/flash/code_bank.h"
#include "camera/flash/my_core_ext_base.h"
#include "camera/image/famh_layout.h"
#include "camera/image/image_view.h"

namespace zarvex {
namespace {

constexpr uint32_t kLayoutFlagWord = 9;  // the four bytes whose third is the prefix's layout flag

}  // namespace

Status GetDeviceCodeOffset_FamH(MyCoreExtBase& engine, uint32_t* offset) {
  uint32_t block = 0;
  if (Status s = engine.TransferBlock(&block)) return s;
  // A read that returns nothing must not look like a prefix: the first byte starts as 0xFF.
  std::vector<uint8_t> first(block, 0);
  if (block) first[0] = 0xFF;
  if (Status s = engine.Read_Block(0, block, first.data())) return s;
  if (!famh::HasPrefixSignature(ImageView(first))) {
    *offset = 0;
    return status::kOk;
  }
  return GetFWCodeOffset_FamH(first.data(), first.size(), offset);
}

Status GetDeviceCustomSector_FamH(MyCoreExtBase& engine, uint32_t* address) {
  *address = 0;
  uint32_t offset = 0;
  if (Status s = GetDeviceCodeOffset_FamH(engine, &offset)) return s;
  uint8_t field[4] = {};
  if (Status s = engine.ReadFlashBlock(offset + famh::kCustomSectorAddress, 4, field)) return s;
  const uint32_t relative = ImageView(field, 4).Address20(0);
  if (relative == 0) return status::kNotImplemented;
  uint8_t flags[4] = {};
  if (Status s = engine.ReadFlashBlock(kLayoutFlagWord, 4, flags)) return s;
  // Flag 1 or 0xFE: the header's addresses count from the flash start, not from the slot.
  const uint32_t base = (flags[2] == 1 || flags[2] == 0xFE) ? 0 : offset;
  uint8_t marker[4] = {};
  if (Status s = engine.ReadFlashBlock(base + relative, 4, marker)) return s;
  if (!IsCustomSectorMarker(marker)) return status::kNotImplemented;
  *address = base + relative;
  return status::kOk;
}

}  // namespace zarvex
