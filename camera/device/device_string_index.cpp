/*
 * Finds the string-descriptor index byte of a string kind in the camera's flash. GetStringIndex
 * chooses by engine family. The code-bank family reads the string sector 0x2000 past its code
 * offset, and the prefixed family reads its custom sector. The others fall to GetBaseStringIndex,
 * which chooses by the chip's identity place: a fixed flash address, or a device record reached
 * through the image header. Each reader finds the byte StringIndexFromVendor(kind) bytes past the
 * descriptor's vendor id.
 */
#include "camera/device/device_string_index.h"

#include <vector>

#include "camera/base/byte_order.h"
#include "camera/base/trace_log.h"
#include "camera/device/device_custom_data.h"
#include "camera/image/custom_sector.h"

namespace zarvex {
namespace {

// Answered when the flash does not start with an image header.
constexpr Status kNoImageHeader = 21;
constexpr uint32_t kSector = 0x1000;
constexpr uint32_t kVendorInRecord = 10;   // the header's device record: two bytes, then the descriptor
constexpr uint32_t kStringSectorInCode = 0x2000;
// The flash byte at address A appears in memory at this base plus A.
constexpr uint32_t kMemoryWindow = 0x800000;

// Reads two flash bytes as a big-endian 16-bit value.
Status ReadWord(core& engine, uint32_t address, uint32_t* value) {
  uint8_t two[2];
  if (Status s = engine.ReadFlashBlock(address, 2, two)) return s;
  *value = GetBigEndian16(two);
  return status::kOk;
}

Status HeaderRecordIndex(core& engine, uint16_t recordField, int kind, uint8_t* index) {
  uint8_t first[2];
  if (Status s = engine.ReadFlashBlock(0, 2, first)) return s;
  const int nibble = first[1] >> 4;
  // An image header starts with 0x89, and the high nibble of its second byte is 1 or 2.
  if (first[0] != 0x89 || (nibble != 1 && nibble != 2)) return kNoImageHeader;
  uint32_t header = 0, record = 0;
  if (Status s = ReadWord(engine, 4, &header)) return s;
  // Word 4 locates the header, and the header's record field locates the device record; record
  // 0x0200 with kind 0 puts the index at 0x0200 + 10 + 5 = 0x020F.
  if (Status s = ReadWord(engine, header + recordField, &record)) return s;
  return engine.ReadFlashBlock(record + kVendorInRecord + StringIndexFromVendor(kind), 1, index);
}

Status FixedIndex(MyCoreExtBase& engine, const IdentityPlace& place, int kind, uint8_t flashType, uint8_t* index) {
  // An upload needs a flash type, so type 0 answers kNothingToDo without reading.
  if (flashType == 0) return status::kNothingToDo;
  std::vector<uint8_t> flash(place.sector + kSector, 0xFF);
  if (Status s = engine.BasicUploadSF(flash, flashType, place.sector, place.sector + kSector, nullptr)) return s;
  *index = flash[place.vendorAt + StringIndexFromVendor(kind)];
  return status::kOk;
}

// The byte at a flash address through the memory window (its fourth byte is the first in
// flash), or from the flash when the window fails.
Status SectorByte(core& engine, uint32_t address, bool windowFirst, uint8_t* value) {
  uint8_t four[4];
  // The window is tried first only when asked. If it fails, the flash is read. If that fails too,
  // the window is tried once more and its status is returned.
  if (windowFirst && engine.ReadMemory32(kMemoryWindow + address, four) == status::kOk) {
    *value = four[3];
    return status::kOk;
  }
  if (engine.ReadFlashBlock(address, 1, value) == status::kOk) return status::kOk;
  if (Status s = engine.ReadMemory32(kMemoryWindow + address, four)) return s;
  *value = four[3];
  return status::kOk;
}

// The code-bank family: the string sector 0x2000 into the running code must be marked, as the
// memory window or else the flash shows it.
Status FamDIndex(MyCoreExtBase& engine, int kind, uint8_t* index) {
  uint32_t code = 0;
  // Any failure to find the code offset is reported as kNotImplemented, not as its own status.
  if (GetDeviceCodeOffset_FamD(engine, &code) != status::kOk) return status::kNotImplemented;
  const uint32_t sector = code + kStringSectorInCode;
  uint8_t four[4];
  bool marked = false;
  if (engine.ReadMemory32(kMemoryWindow + sector, four) == status::kOk) {
    // The window word's bytes arrive in reverse flash order, so they are turned back before the
    // marker test.
    const uint8_t inOrder[4] = {four[3], four[2], four[1], four[0]};
    marked = IsCustomSectorMarker(inOrder);
  }
  // An unreadable or unmarked window falls back to the flash copy of the sector's first four
  // bytes.
  if (!marked) {
    if (Status s = engine.ReadFlashBlock(sector, 4, four)) return s;
    if (!IsCustomSectorMarker(four)) return status::kNotImplemented;
  }
  return SectorByte(engine, sector + custom_sector::kVendor + StringIndexFromVendor(kind), true, index);
}

Status FamHIndex(MyCoreExtBase& engine, int kind, uint8_t* index) {
  uint32_t sector = 0;
  if (Status s = GetDeviceCustomSector_FamH(engine, &sector)) return s;
  return SectorByte(engine, sector + custom_sector::kVendor + StringIndexFromVendor(kind), false, index);
}

}  // namespace

Status GetBaseStringIndex(MyCoreExtBase& engine, int kind, uint8_t flashType, uint8_t* index) {
  const IdentityPlace& place = TraitsOfChip(engine.pExt()->ChipCode).identity;
  switch (place.kind) {
    case IdentityPlace::Kind::kFixed: return FixedIndex(engine, place, kind, flashType, index);
    case IdentityPlace::Kind::kHeaderRecord: return HeaderRecordIndex(engine, place.recordField, kind, index);
    default: return status::kOk;
  }
}

Status GetStringIndex(MyCoreExtBase& engine, int kind, uint8_t flashType, uint8_t* index) {
  switch (engine.Traits().family) {
    case Family::D: return FamDIndex(engine, kind, index);
    case Family::H: return FamHIndex(engine, kind, index);
    default: return GetBaseStringIndex(engine, kind, flashType, index);
  }
}

}  // namespace zarvex
