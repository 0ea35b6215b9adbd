/*
 * Locates the running code bank and its custom sector on the code-bank chips. The bank bit of the
 * register gives the offset, and the custom sector counts as present only when its first four
 * flash bytes match the marker.
 */
#include "camera/flash/code_bank.h"

#include <cstring>

#include "camera/chip/chip_traits.h"
#include "camera/chip/core.h"

namespace zarvex {

bool IsCustomSectorMarker(const uint8_t four[4]) { return std::memcmp(four, "KRIV", 4) == 0; }

Status GetDeviceCodeOffset_FamD(core& engine, uint32_t* offset) {
  uint8_t bank = 0;
  if (Status s = engine.ReadRegister(code_bank::kRegister, &bank)) return s;
  *offset = (bank & code_bank::kUpper) ? code_bank::kUpperOffset : 0;
  return status::kOk;
}

Status GetDeviceCustomSector_FamD(core& engine, uint32_t* address) {
  *address = 0;
  uint32_t offset = 0;
  if (Status s = GetDeviceCodeOffset_FamD(engine, &offset)) return s;
  // Only family D adds the in-bank sector offset; the other families check for the marker at the
  // bank start itself.
  if (FamilyForChip(engine.pExt()->ChipCode) == Family::D) offset += code_bank::kCustomSectorInBank;
  uint8_t marker[4] = {};
  if (Status s = engine.ReadFlashBlock(offset, 4, marker)) return s;
  if (!IsCustomSectorMarker(marker)) return status::kNotImplemented;
  *address = offset;
  return status::kOk;
}

}  // namespace zarvex
