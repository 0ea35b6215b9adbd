/*
 * Writes a manufacturer or serial-number string into the camera's flash, with the writer chosen by
 * the engine's traits. The record writer places the string at a fixed record address, at a header
 * word, or at index × 4 KB past the string-table base. It then uploads that sector, copies in a
 * length-prefixed record and downloads the sector back. The string-sector writer rewrites one
 * descriptor slot and its table entry in the family's string sector. It then erases, writes, reads
 * back and compares, and restarts the chip. Both writers first read the descriptor's string index
 * and refuse index 0.
 */
#include "camera/device/device_string_writer.h"

#include <algorithm>
#include <vector>

#include "camera/base/string_records.h"
#include "camera/base/trace_log.h"
#include "camera/device/device_custom_data.h"
#include "camera/device/device_string_index.h"
#include "camera/device/family_resets.h"
#include "camera/image/custom_sector.h"
#include "camera/image/image_view.h"
#include "platform/os/clock.h"
#include "zarvex/image.h"

namespace zarvex {
namespace {

constexpr uint32_t kSector = 0x1000;
constexpr uint32_t kStringSectorInCode = 0x2000;
// Answered when the string's header word is not 256-byte aligned.
constexpr Status kUnalignedRecord = 87;
// The string table: an entry of 6 bytes per index (its length byte just before the 20-bit
// address), the device descriptor ending it.
constexpr uint32_t kEntryLength = custom_sector::kStringEntry - 1;
constexpr uint32_t kEntrySize = custom_sector::kStringEntryStride;
// The number of entries that fit before the device descriptor; any larger index has no entry.
constexpr uint8_t kTableEntries = (custom_sector::kDescriptor - kEntryLength + 1) / kEntrySize;
// The pauses after the string sector's erase, write and read-back.
constexpr uint32_t kEraseSettleMs = 200;
constexpr uint32_t kWriteSettleMs = 100;
constexpr uint32_t kReadSettleMs = 100;

// Any kind other than the manufacturer is logged as the serial-number string.
const char* KindName(int kind) { return kind == string_kind::kManufacturer ? "manufacturer" : "serial-number"; }

Status NoSuchString(int kind, uint8_t index) {
  LOG_ERR("The camera's descriptor names no %s string (index %u)\r\n", KindName(kind), static_cast<unsigned>(index));
  return status::kNotImplemented;
}

Status DoesNotFit(int kind) {
  LOG_ERR("The %s string does not fit its place\r\n", KindName(kind));
  return status::kInvalidArg;
}

// The standard writer: the length-prefixed record at its place, its sector read, patched and
// written back.
Status WriteRecord(MyCoreExtBaseCustom& engine, int kind, std::string_view text, bool glitch) {
  const FamilyTraits& family = engine.Traits();
  const IdentityPlace& place = TraitsOfChip(engine.pExt()->ChipCode).identity;
  uint8_t flashType = 0;
  if (Status s = engine.Get_FlashType(&flashType)) return s;
  uint32_t base = 0;
  if (Status s = engine.GetStringTableBase(&base)) return s;
  uint8_t index = 0;
  if (Status s = GetBaseStringIndex(engine, kind, flashType, &index)) return s;
  // An index of 0 or 0xFF is refused as no string.
  if (index == 0 || index == 0xFF) return NoSuchString(kind, index);

  uint64_t at = 0;
  size_t room = kSector;
  if (place.kind == IdentityPlace::Kind::kFixed) {
    at = kind == string_kind::kManufacturer ? place.manufacturerRecord : place.serialRecord;
    // A fixed place bounds the record by its slot; the other places may run to their sector's end.
    room = place.recordSlot;
  } else if (family.stringWriter == StringWriter::kHeaderWord) {
    uint32_t word = 0;
    if (Status s = engine.GetHeaderWord(&word, index - 1u)) return s;
    // A word of 0x23000 is accepted, while 0x23010 answers 87.
    if ((word & 0xFF) != 0) return kUnalignedRecord;
    at = word;
  } else {
    // Index 3 with base 0x10000 gives 0x13000.
    at = uint64_t{index} * kSector + base;
  }
  const uint64_t sector = at & ~uint64_t{kSector - 1};
  // The buffer is indexed by absolute flash address, so the whole sector must lie inside the work
  // buffer.
  if (sector + kSector > family.stringWorkBuffer) {
    LOG_ERR("The %s record's place 0x%llX lies beyond the flash the writer reads\r\n", KindName(kind),
            static_cast<unsigned long long>(at));
    return status::kFail;
  }
  // The room never runs past the sector's end: a record at 0x13F80 gets at most 0x80 bytes.
  room = std::min<size_t>(room, static_cast<size_t>(sector + kSector - at));
  if (!string_record::LengthPrefixedFits(text.size(), glitch, room)) return DoesNotFit(kind);

  // Only the target sector is uploaded; the rest of the buffer stays 0xFF, and only that same
  // sector is downloaded back.
  std::vector<uint8_t> flash(family.stringWorkBuffer, 0xFF);
  const auto start = static_cast<uint32_t>(sector);
  if (Status s = engine.BasicUploadSF(flash, flashType, start, start + kSector, nullptr)) return s;
  const std::vector<uint8_t> record = string_record::LengthPrefixed(text, glitch);
  std::copy(record.begin(), record.end(), flash.begin() + static_cast<ptrdiff_t>(at));
  // The family's own download runs only when its traits ask for it; otherwise the qualified call
  // runs the core's BasicDownloadSF, bypassing any override.
  if (family.stringThroughFamilyRange)
    return engine.BasicDownloadSF(flash, flashType, start, start + kSector, nullptr, nullptr, nullptr);
  return engine.core::BasicDownloadSF(flash, flashType, start, start + kSector, nullptr, nullptr, nullptr);
}

Status StringSectorOf(MyCoreExtBaseCustom& engine, uint32_t* sector) {
  // The prefixed family uses its custom sector, and the others use the code offset plus 0x2000.
  if (engine.Traits().family == Family::H) return GetDeviceCustomSector_FamH(engine, sector);
  uint32_t code = 0;
  if (Status s = GetDeviceCodeOffset_FamD(engine, &code)) return s;
  *sector = code + kStringSectorInCode;
  return status::kOk;
}

// The string-sector writer of the code-bank and prefixed families. The descriptor goes into
// the slot its table entry names (prefixed family, when that lies inside the sector) or into
// the string's default slot, and the entry is made to name it with its new length, so that the
// firmware finds the new text whichever slot it was in.
Status WriteStringSector(MyCoreExtBaseCustom& engine, int kind, std::string_view text, bool glitch) {
  const bool codeBank = engine.Traits().family == Family::D;
  uint8_t index = 0;
  if (Status s = GetStringIndex(engine, kind, 0, &index)) {
    // The code-bank family is restarted when the index cannot be read, and the reset's result is
    // dropped in favour of the read's status.
    if (codeBank) FamilySoftReset(engine);
    return s;
  }
  if (index == 0 || index > kTableEntries) return NoSuchString(kind, index);
  // Both checks run before any flash is touched.
  if (!string_record::BareFits(text.size(), glitch, string_record::kBareSlot)) return DoesNotFit(kind);
  const std::vector<uint8_t> descriptor = string_record::BareDescriptor(text, glitch);

  uint32_t sector = 0;
  if (Status s = StringSectorOf(engine, &sector)) return s;
  uint32_t block = 0;
  if (Status s = engine.TransferBlock(&block)) return s;
  std::vector<uint8_t> bytes(kSector, 0xFF);
  if (Status s = engine.ReadSectorBlocks(sector, bytes.data(), block)) return s;

  // Entries follow one another kEntrySize bytes apart, so index 2 starts kEntrySize bytes after
  // index 1.
  const uint32_t entry = kEntryLength - 1 + (index - 1u) * kEntrySize;  // its first byte
  // The default slot sits kind + 2 slots into the sector on the code-bank family, and index + 2
  // slots on the prefixed family.
  uint32_t slot = (static_cast<uint32_t>(codeBank ? kind : index) + 2) * string_record::kBareSlot;
  if (!codeBank) {
    const uint32_t named = ImageView{bytes}.Address20(entry + 2);
    // The named address is used only when it lies after the sector's start and a whole slot fits
    // before the sector's end.
    if (named > sector && named + string_record::kBareSlot <= sector + kSector) slot = named - sector;
  } else {
    // The code-bank family clears the entry's first byte.
    bytes[entry] = 0x00;
  }
  std::copy(descriptor.begin(), descriptor.end(), bytes.begin() + slot);
  const uint32_t address = sector + slot;
  // The length byte takes the descriptor's first byte. The 20-bit slot address goes into the low
  // nibble of entry+3, which keeps its high nibble, and the next two bytes: 0x23080 stores 2, 0x30
  // and 0x80.
  bytes[entry + 1] = descriptor[0];
  bytes[entry + 3] = static_cast<uint8_t>((bytes[entry + 3] & 0xF0) | ((address >> 16) & 0x0F));
  bytes[entry + 4] = static_cast<uint8_t>(address >> 8);
  bytes[entry + 5] = static_cast<uint8_t>(address);

  LOG_INF("start sector erase\r\n");
  // The erase takes the sector number, the address divided by 4096.
  if (Status s = engine.SectorErase(sector / kSector)) return s;
  platform::Sleep(kEraseSettleMs);
  if (Status s = engine.WriteSectorBlocks(sector, bytes.data(), block)) return s;
  platform::Sleep(kWriteSettleMs);
  std::vector<uint8_t> back(kSector, 0xFF);
  // A difference anywhere in the 4 KB read back counts as failure.
  Status result = engine.ReadSectorBlocks(sector, back.data(), block);
  platform::Sleep(kReadSettleMs);
  if (result == status::kOk && back != bytes) {
    LOG_ERR("Compare Fail.\r\n");
    result = status::kFail;
  }
  // The chip is restarted even after a failed read-back or compare, but a failure at an earlier
  // step returns without a restart. The earlier error wins, and a reset that reports the device
  // gone counts as success.
  const Status reset = FamilySoftReset(engine);
  if (result != status::kOk) return result;
  return reset == status::kDeviceGone ? status::kOk : reset;
}

}  // namespace

bool DeviceStringFits(const FamilyTraits& family, size_t chars, bool glitch) {
  // String-sector writers also need the bare descriptor to fit one slot; the record writer checks
  // its room only when writing.
  if (chars > string_record::kMaxChars) return false;
  return family.stringWriter != StringWriter::kStringSector ||
         string_record::BareFits(chars, glitch, string_record::kBareSlot);
}

Status SetDeviceString(MyCoreExtBaseCustom& engine, int kind, std::string_view text, bool glitch) {
  switch (engine.Traits().stringWriter) {
    case StringWriter::kNone: return status::kNotImplemented;
    case StringWriter::kStringSector: return WriteStringSector(engine, kind, text, glitch);
    default: return WriteRecord(engine, kind, text, glitch);
  }
}

}  // namespace zarvex
