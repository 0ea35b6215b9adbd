/*
 * Reads what an image keeps of its descriptor strings: the string sector's offset, the string
 * index each kind 1..3 is given, the text itself, and the SN record. Each reader classifies the
 * payload with ClassifyImage and branches on the format. Two plain formats use fixed addresses,
 * the boot-loader format uses its own records, kFamD and kFamH go through their custom sector, and
 * the rest go through their HeaderFormat entry. GetStringFromBin calls GetStringIndexFromBin
 * first. The exported getters open the envelope with OpenImage and read its payload.
 */
#include "camera/image/image_strings.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "camera/image/ansi_text.h"
#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"
#include "camera/image/envelope.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "camera/image/header_format.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;
namespace code = image_code;

bool ValidKind(int kind) { return kind >= string_kind::kManufacturer && kind <= string_kind::kSerialNumber; }

// The custom sector of a code-bank or prefixed image. A lookup that answers success without
// finding the marker leaves position 0, where no string table lies: that counts as none, so
// the readers never take code bytes for a string table.
Status FindCustomSector(ImageView image, ImageCode imageCode, uint32_t* position) {
  *position = 0;
  const Status s = imageCode == code::kFamD ? GetFWCustomSector_FamD(image, position) : GetFWCustomSector_FamH(image, position);
  if (s != status::kOk) return s;
  return *position == 0 ? status::kNotImplemented : status::kOk;
}

// Record of the length-prefixed formats: byte +1 is L, the UTF-16LE text starts at +4.
struct StringRecord {
  Pos lengthAt;
  Pos textAt;
};

}  // namespace

Status GetStringSectorOffset(const uint8_t* image, size_t length, uint32_t* offset) {
  if (!image || !offset) return status::kInvalidArg;
  return GetStringSectorOffset(ImageView{image, length}, offset);
}

Status GetStringSectorOffset(ImageView image, uint32_t* offset) {
  if (!offset) return status::kInvalidArg;
  *offset = 0;
  const ImageCode imageCode = ClassifyImage(image);
  switch (imageCode) {
    // The plain formats' sectors start where their first fixed string slot lies.
    case code::kPlainAtB701: *offset = 0xB7E0; return status::kOk;
    case code::kPlainAt6781: *offset = 0x7830; return status::kOk;
    case code::kFamD:
    case code::kFamH: return FindCustomSector(image, imageCode, offset);
    case code::kUnknown: return status::kUnexpected;
    default: break;
  }
  const HeaderFormat* format = FindHeaderFormat(imageCode);
  if (!format) return status::kNothingToDo;
  const uint16_t sector = image.Be16(HeaderOf(image) + format->stringSectorField);
  // Only a 4 KB-aligned field counts: 0x3000 is taken, while 0x3010 gives no sector.
  if ((sector & 0xFFF) != 0) return status::kNothingToDo;
  *offset = sector;
  return status::kOk;
}

Status GetStringIndexFromBin(const uint8_t* image, size_t length, int kind, uint8_t* index) {
  if (!image || !index) return status::kInvalidArg;
  return GetStringIndexFromBin(ImageView{image, length}, kind, index);
}

Status GetStringIndexFromBin(ImageView image, int kind, uint8_t* index) {
  if (!index) return status::kInvalidArg;
  // An invalid kind answers kUnexpected here, while GetStringFromBin refuses it earlier with
  // kNoInterface.
  if (!ValidKind(kind)) return status::kUnexpected;
  *index = 0;
  const ImageCode imageCode = ClassifyImage(image);
  switch (imageCode) {
    case code::kUnknown: return status::kUnexpected;
    // The index bytes follow a base by kind: kind 1 reads 0xB710, and kind 3 reads 0xB712.
    case code::kPlainAtB701: *index = image.At(0xB70F + kind); return status::kOk;
    case code::kPlainAt6781: *index = image.At(0x678F + kind); return status::kOk;
    // Boot-loader images have no index byte; the kind serves as its own index.
    case code::kBootLoader: *index = static_cast<uint8_t>(kind); return status::kOk;
    case code::kFamD:
    case code::kFamH: {
      uint32_t sector = 0;
      if (Status s = FindCustomSector(image, imageCode, &sector); s != status::kOk) return s;
      *index = image.At(Pos{sector} + custom_sector::kStringIndex + kind);
      return status::kOk;
    }
    default: break;
  }
  const HeaderFormat* format = FindHeaderFormat(imageCode);
  if (!format) return status::kNothingToDo;
  *index = image.At(DescriptorRecordOf(image, *format) + 15 + kind);
  return status::kOk;
}

Status GetStringFromBin(const uint8_t* image, size_t length, int kind, char* text, size_t capacity) {
  if (!image || !text) return status::kInvalidArg;
  return GetStringFromBin(ImageView{image, length}, kind, text, capacity);
}

Status GetStringFromBin(ImageView image, int kind, char* text, size_t capacity) {
  if (!text) return status::kInvalidArg;
  if (!ValidKind(kind)) return status::kNoInterface;
  // The whole buffer is zeroed before any lookup, so every failure after this leaves an empty
  // string when capacity is non-zero.
  std::memset(text, 0, capacity);
  uint8_t index = 0;
  if (Status s = GetStringIndexFromBin(image, kind, &index); s != status::kOk) return s;
  // An index of 0, or 0xFF from erased flash or a read past the end, means there is no string for
  // this kind.
  if (index == 0 || index == 0xFF) return status::kNotImplemented;

  const ImageCode imageCode = ClassifyImage(image);
  std::optional<StringRecord> record;
  switch (imageCode) {
    case code::kUnknown: return status::kUnexpected;
    case code::kPlainAtB701: {
      // Slots are 96 bytes, so kind 3's record starts at 0xB7E0 + 192 = 0xB8A0.
      const Pos s = 0xB7E0 + 96 * (kind - 1);
      record = StringRecord{s + 1, s + 4};
      break;
    }
    case code::kPlainAt6781: {
      const Pos s = 0x7830 + 80 * (kind - 1);
      record = StringRecord{s + 1, s + 4};
      break;
    }
    case code::kBootLoader: {
      if (!image.Matches(0xFF00, "Z<")) return status::kNotImplemented;
      constexpr Pos kRecords[] = {0xFF02, 0xFF44, 0xFF86};
      const Pos s = kRecords[kind - 1];
      record = StringRecord{s + 1, s + 4};
      break;
    }
    case code::kFamD:
    case code::kFamH: {
      uint32_t sector = 0;
      if (Status s = FindCustomSector(image, imageCode, &sector); s != status::kOk) return s;
      const Pos entry = Pos{sector} + custom_sector::kStringEntry + custom_sector::kStringEntryStride * (kind - 1);
      // For a bare descriptor, the length is the byte before the entry, and the text starts two
      // bytes into the descriptor at the entry's 20-bit address.
      record = StringRecord{entry - 1, Pos{image.Address20(entry)} + 2};
      break;
    }
    default:
      // Header formats look the record up in the address table at HeaderOf + 2 × (index +
      // recordBias); an unlisted format leaves no record.
      if (const HeaderFormat* format = FindHeaderFormat(imageCode)) {
        const Pos s = image.Be16(HeaderOf(image) + 2 * (index + format->recordBias));
        record = StringRecord{s + 1, s + 4};
      }
      break;
  }
  if (!record) return status::kNotImplemented;

  const uint8_t recordLength = image.At(record->lengthAt);
  // Under 2 there is no text length to subtract from.
  if (recordLength < 2) return status::kOutOfMemory;
  // Up to the 32 characters a string may hold are taken; the work area keeps a terminator.
  uint8_t work[2 * kImageTextMaxChars + 2] = {};
  // At most 2 × kImageTextMaxChars bytes are copied, leaving the work area's last two bytes zero
  // as the terminator. Bytes past the view read as 0xFF.
  image.CopyOut(record->textAt, work, std::min<size_t>(recordLength - 2u, sizeof work - 2));
  Utf16LeToAnsi(work, sizeof work, text, capacity, kImageTextMaxChars);
  return status::kOk;
}

namespace {

Status ReadImageString(const uint8_t* image, size_t size, int kind, char* text, size_t capacity) {
  if (!image || !text) return status::kInvalidArg;
  OpenedImage opened;
  // The string lives in the payload, so the envelope is opened first, and its failure status is
  // returned as it is.
  if (Status s = OpenImage(image, size, &opened); s != status::kOk) return s;
  return GetStringFromBin(opened.Payload(), kind, text, capacity);
}

Status GetSNFromBin(ImageView image, char* text, size_t capacity) {
  std::memset(text, 0, capacity);
  uint32_t sector = 0;
  if (Status s = GetStringSectorOffset(image, &sector); s != status::kOk) return s;
  // From(sector) makes ReadSNRecord's 0x300 relative to the sector. Both kNone and kDamaged answer
  // kNotImplemented here.
  return ReadSNRecord(image.From(sector), text, capacity) == SNRecordState::kText ? status::kOk : status::kNotImplemented;
}

}  // namespace

SNRecordState ReadSNRecord(ImageView sector, char* text, size_t capacity) {
  constexpr Pos kRecord = 0x300;
  // The length sits at byte 2 of the record, and the text starts at byte 4.
  const uint8_t length = sector.At(kRecord + 2);
  if (length == 0) return SNRecordState::kNone;
  // 1 and 0xFF are no record's length; 0xFF also comes from erased flash or a read past the view.
  if (length < 2 || length == 0xFF) return SNRecordState::kDamaged;
  uint8_t work[256] = {};
  // length − 2 is at most 253, so the 256-byte work area always keeps zero bytes after the text.
  sector.CopyOut(kRecord + 4, work, length - 2u);
  // text is cleared only here, so kNone and kDamaged leave it as it was.
  std::memset(text, 0, capacity);
  Utf16LeToAnsi(work, sizeof work, text, capacity, kImageSNMaxChars);
  return SNRecordState::kText;
}

Status GetFWSNString(const uint8_t* image, size_t size, char* text, size_t capacity) {
  if (!image || !text) return status::kInvalidArg;
  OpenedImage opened;
  if (Status s = OpenImage(image, size, &opened); s != status::kOk) return s;
  return GetSNFromBin(opened.Payload(), text, capacity);
}

Status GetFWManufacturerString(const uint8_t* image, size_t size, char* text, size_t capacity) {
  return ReadImageString(image, size, string_kind::kManufacturer, text, capacity);
}
Status GetFWProductString(const uint8_t* image, size_t size, char* text, size_t capacity) {
  return ReadImageString(image, size, string_kind::kProduct, text, capacity);
}
Status GetFWSerialNumberString(const uint8_t* image, size_t size, char* text, size_t capacity) {
  return ReadImageString(image, size, string_kind::kSerialNumber, text, capacity);
}

}  // namespace zarvex
