/*
 * Carries what a camera already holds into a payload before that payload is written. ReworkPayload
 * moves the serial record, the whole record sector or the string entries, chosen by family.
 * KeepShadingPayload copies the shading tables or one shading block. Both read the camera through
 * ReadCamera, whose buffer mirrors flash addresses, so an address read from the camera indexes the
 * buffer directly. An address at or past 16 MiB ends a step with kOk and nothing carried. A place
 * past the image is usually only logged.
 */
#include "camera/device/preserved_data.h"

#include "camera/base/trace_log.h"
#include "camera/device/device_custom_data.h"
#include "camera/image/custom_sector.h"
#include "camera/image/famh_layout.h"
#include "camera/image/kept_shading.h"
#include "camera/image/rework_cache.h"
#include "camera/image/rework_payload.h"

namespace zarvex {
namespace {

using rework_payload::Destination;

constexpr uint32_t kSector = 0x1000;
constexpr uint32_t kMode1Sector5302 = 0x78D0;
constexpr size_t kRecordExtra5302 = 5;
constexpr uint32_t kStringFromCode = 0x2000;
// Addresses read from a camera beyond the largest flash part are no addresses: nothing is read.
constexpr uint32_t kLargestFlash = 16u << 20;

// The camera's flash [start, end) in a buffer that mirrors flash addresses (0xFF elsewhere).
Status ReadCamera(MyCoreExtBase& engine, uint8_t flashType, uint32_t start, uint32_t end, std::vector<uint8_t>* flash) {
  // The buffer is sized to end, not to end minus start, and bytes below start stay 0xFF. Example:
  // start 0x7000 and end 0x8000 give a 0x8000-byte buffer, where flash[0x7041] is flash address
  // 0x7041.
  flash->assign(end, 0xFF);
  return engine.BasicUploadSF(*flash, flashType, start, end, nullptr);
}

// What a header family carries, and the chip number its cache file is named by.
struct HeaderRule {
  int chipNumber;
  Destination destination;
};

// Any family not listed here takes chip number 5304 and kByVariant.
HeaderRule RuleOf(Family family) {
  switch (family) {
    case Family::G: return {5309, Destination::kByVariant};
    case Family::E: return {5308, Destination::kByVariant};
    case Family::C: return {5303, Destination::kWithMode};
    case Family::A: return {5302, Destination::kByVariantOnly};
    default: return {5304, Destination::kByVariant};
  }
}

// The serial record: the camera's own when usable (and then cached), else the cached one.
Status ReworkHeaderFamily(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType, int mode,
                          const HeaderRule& rule) {
  std::vector<uint8_t> first;
  // Sector 0 is always read, because its byte 1 picks the record's place in the payload.
  if (Status s = ReadCamera(engine, flashType, 0, kSector, &first)) return s;
  std::vector<uint8_t> record;
  // An image without the header can take only the cached record.
  if (!rework_payload::HasHeader(payload)) {
    record = rework_cache::Load(rule.chipNumber);
  } else {
    uint32_t word = 0;
    if (Status s = engine.GetHeaderWord(&word, 0)) return s;
    // The record sector is the header word plus mode sectors. Example: word 0x10000 with mode 1
    // gives 0x11000.
    const uint32_t at = word + static_cast<uint32_t>(mode) * kSector;
    std::vector<uint8_t> flash;
    if (word < kLargestFlash)
      if (Status s = ReadCamera(engine, flashType, at, at + kSector, &flash)) return s;
    // A word at or past 16 MiB reads nothing and leaves own empty, so the cached record is used
    // instead.
    if (auto own = word < kLargestFlash ? rework_payload::CameraRecord(ImageView{flash}.From(at)) : std::nullopt) {
      record = *own;
      rework_cache::Save(rule.chipNumber, record);  // a failed save is logged; the record is still carried
    } else {
      record = rework_cache::Load(rule.chipNumber);
    }
  }
  const uint32_t place = rework_payload::RecordPlace(payload, rule.destination, first[1], mode);
  // A place the payload cannot hold is logged, and the call still answers kOk.
  if (!rework_payload::PlaceRecord(payload, place, record)) LOG_ERR("The record's place 0x%X lies past the image\r\n", place);
  return status::kOk;
}

// 5302: images with the header, or starting 0x55 0x90, take the camera's whole record sector.
Status Rework5302(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType, int mode) {
  const ImageView image{payload};
  // Other images are handled like a header family, using rule A (5302, kByVariantOnly).
  if (!image.Matches(0, {0x55, 0x90}) && !rework_payload::HasHeader(image)) {
    return ReworkHeaderFamily(engine, payload, flashType, mode, RuleOf(Family::A));
  }
  uint32_t at = kMode1Sector5302;
  // Only mode 0 takes the sector address from the header word; every other mode uses the fixed
  // kMode1Sector5302.
  if (mode == 0)
    if (Status s = engine.GetHeaderWord(&at, 0)) return s;
  if (at >= kLargestFlash) return status::kOk;
  std::vector<uint8_t> flash;
  if (Status s = ReadCamera(engine, flashType, at, at + kSector, &flash)) return s;
  const ImageView sector = ImageView{flash}.From(at);
  // The record is cached only when the camera's own is usable, but the sector replaces the
  // payload's either way.
  if (auto own = rework_payload::CameraRecord(sector, kRecordExtra5302)) rework_cache::Save(5302, *own);
  if (!rework_payload::ReplaceSector(payload, at, sector)) LOG_ERR("The record sector 0x%X lies past the image\r\n", at);
  return status::kOk;
}

// Code-bank family: the string sector 0x2000 after the code, in the camera and in the payload.
Status ReworkFamD(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType) {
  uint32_t code = 0;
  if (Status s = GetDeviceCodeOffset_FamD(engine, &code)) return s;
  std::vector<uint8_t> flash;
  // With a nonzero code offset, the code offset is replaced by the big-endian word at 0x7064. A
  // select byte of 0 or 0xFF at 0x7041 ends the step with nothing carried.
  if (code != 0) {
    if (Status s = ReadCamera(engine, flashType, 0x7000, 0x8000, &flash)) return s;
    const uint8_t select = flash[0x7041];
    if (select == 0 || select == 0xFF) return status::kOk;
    code = ImageView{flash}.Be32(0x7064);
    if (code >= kLargestFlash) return status::kOk;
  }
  // A copy of the 0x7000 block is kept, because the read below reuses flash and the index bytes
  // come from this copy.
  const std::vector<uint8_t> bank = flash;
  // The read runs from one sector before the code to 0x3000 past it, which covers the string
  // sector. Example: code 0x10000 reads 0xF000 to 0x13000, and the string sector is 0x12000.
  if (Status s = ReadCamera(engine, flashType, code == 0 ? 0 : code - kSector, code + 0x3000, &flash)) return s;
  const uint32_t sector = code + kStringFromCode;
  if (!custom_sector::HasMarker(flash, sector)) return status::kOk;
  // The two index bytes are read from the bank copy at 0x702E and 0x7030, or from the flash at
  // 0x208E and 0x2090 when the code offset is 0.
  const ImageView indexes = code != 0 ? ImageView{bank} : ImageView{flash};
  const uint32_t indexAt = code != 0 ? 0x702E : 0x208E;
  const uint32_t payloadSector = rework_payload::CodeSlotOf(payload) + kStringFromCode;
  if (!rework_payload::CarryStringEntries(payload, payloadSector, flash, sector, indexes.At(indexAt), indexes.At(indexAt + 2))) {
    LOG_ERR("The string sector 0x%X lies past the image\r\n", payloadSector);
  }
  return status::kOk;
}

// Prefixed family: the camera's custom sector and the payload's own.
Status ReworkFamH(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType) {
  uint32_t sector = 0;
  // A camera whose custom sector cannot be found is left as it is, and the step answers kOk.
  if (GetDeviceCustomSector_FamH(engine, &sector) != status::kOk) return status::kOk;
  std::vector<uint8_t> flash;
  if (Status s = ReadCamera(engine, flashType, sector == 0 ? 0 : sector - kSector, sector + 0x3000, &flash)) return s;
  uint32_t payloadSector = 0;
  // A payload without a custom sector, or with sector 0, gets nothing carried.
  if (GetFWCustomSector_FamH(ImageView{payload}, &payloadSector) != status::kOk || payloadSector == 0) return status::kOk;
  const ImageView camera{flash};
  const uint32_t descriptor = sector + custom_sector::kDescriptor;
  // The two entry indexes sit 14 and 16 bytes into the camera's descriptor.
  if (!rework_payload::CarryStringEntries(payload, payloadSector, camera, sector, camera.At(descriptor + 14),
                                          camera.At(descriptor + 16))) {
    LOG_ERR("The custom sector 0x%X lies past the image\r\n", payloadSector);
  }
  return status::kOk;
}

// The header families: tables at the pointers H + distance of the camera and of the image.
Status KeepTables(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType, int distance, bool mayHaveFour) {
  std::vector<uint8_t> flash(kept_shading::kFirst64K, 0xFF);
  constexpr uint32_t kMarkerSector = 15;
  // Only sector 15 is read first, into its own place in the 64K buffer. This way a camera without
  // tables is never read in full.
  if (Status s = engine.Upload_Sector(flash.data() + kMarkerSector * kSector, kMarkerSector, flashType)) return s;
  if (!kept_shading::CameraHasTables(flash)) return status::kOk;
  if (Status s = ReadCamera(engine, flashType, 0, kept_shading::kFirst64K, &flash)) return s;
  // Three tables are kept unless the family may have four, in which case the camera's header gives
  // the count.
  const int count = mayHaveFour ? kept_shading::TableCountFromHeader(flash) : 3;
  // Unlike the rework steps, a table place past the image returns its failure status.
  const Status kept = kept_shading::CopyTables(payload, flash, distance, count);
  if (kept != status::kOk) LOG_ERR("A shading table's place lies past the image\r\n");
  return kept;
}

// The code-bank and prefixed families: one block at the start of the shading sector.
Status KeepBlock(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType) {
  uint32_t code = 0;
  if (Status s = GetDeviceCodeOffset_FamD(engine, &code)) return s;
  uint32_t shading = 0x3000;
  std::vector<uint8_t> sector(kSector, 0xFF);
  // The shading sector is 0x3000, shifted by the big-endian offset at 0x64 of sector 7 when the
  // code offset is nonzero. Example: offset 0x10000 gives 0x13000, which is sector 0x13.
  if (code != 0) {
    if (Status s = engine.Upload_Sector(sector.data(), 7, flashType)) return s;
    const uint32_t offset = ImageView{sector}.Be32(0x64);
    if (offset >= kLargestFlash) return status::kOk;
    shading += offset;
  }
  // This read reuses the same buffer, so the sector 7 bytes are overwritten here.
  if (Status s = engine.Upload_Sector(sector.data(), shading / kSector, flashType)) return s;
  // A missing block is only logged at info level, and the step still answers kOk.
  if (!kept_shading::CopyBlock(payload, shading, sector)) LOG_INF("No shading block is kept\r\n");
  return status::kOk;
}

}  // namespace

Status KeepShadingPayload(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType) {
  switch (engine.Traits().family) {
    // Families A and AF keep no shading, so they answer not-implemented.
    case Family::A:
    case Family::AF: return status::kNotImplemented;
    case Family::B: return KeepTables(engine, payload, flashType, kept_shading::kPointers5301, false);
    case Family::C: return KeepTables(engine, payload, flashType, kept_shading::kPointers5303, false);
    case Family::D:
    case Family::H: return KeepBlock(engine, payload, flashType);
    case Family::F: return KeepTables(engine, payload, flashType, kept_shading::kPointersStandard, true);
    default: return KeepTables(engine, payload, flashType, kept_shading::kPointersStandard, false);
  }
}

Status ReworkPayload(MyCoreExtBase& engine, std::vector<uint8_t>& payload, uint8_t flashType, int mode) {
  switch (engine.Traits().family) {
    case Family::B:
    // Families B and AF carry nothing into the payload and answer kOk.
    case Family::AF: return status::kOk;
    case Family::A: return Rework5302(engine, payload, flashType, mode);
    case Family::D: return ReworkFamD(engine, payload, flashType);
    case Family::H: return ReworkFamH(engine, payload, flashType);
    default: return ReworkHeaderFamily(engine, payload, flashType, mode, RuleOf(engine.Traits().family));
  }
}

}  // namespace zarvex
