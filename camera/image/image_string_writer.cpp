/*
 * Writes the manufacturer, product and serial-number strings, and the SN record, into an image
 * payload. The exported setters cut the caller's text with CutText and pass it through EditImage
 * to SetStringToBin or SetSNToBin, which edit the payload vector in place. SetStringToBin checks
 * the kind and length, then asks FindPlace where the format keeps that kind's string. The Place it
 * fills picks the writer: PutBare for a descriptor named by the custom sector, PutFixed for a
 * fixed-size slot, or PutWordTable for a header-addressed record whose change in length moves the
 * payload's end.
 */
#include "camera/image/image_string_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "camera/base/string_records.h"
#include "camera/base/trace_log.h"
#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"
#include "camera/image/header_format.h"
#include "camera/image/image_strings.h"

namespace zarvex {
namespace {

using Pos = ImageView::Pos;
namespace code = image_code;

// The SN room a first SN makes is sized for at most this many characters.
constexpr size_t kSNRoomChars = 128;

// Where a kind's string goes and how much it may take.
struct Place {
  // Start of the record, or of the bare descriptor, that the writer overwrites.
  Pos at = 0;
  bool bare = false;          // bare descriptor named by a custom-sector entry
  // Position of the byte that readers take as the bare descriptor's length; PutBare keeps it equal
  // to the new descriptor's first byte.
  Pos entryLength = 0;        // bare: the entry's length byte
  // A non-zero room sends a non-bare place to PutFixed; 0 sends it to PutWordTable.
  size_t room = 0;            // bytes the record may take; 0: the word table grows with it
  bool keepsLength = false;   // the product record of the word tables keeps its length
};

// A failed outcome carries the status with the flag false; every path that fails returns before
// any byte is written.
EditOutcome Fail(Status s) { return {s, false}; }

// The fixed records of the plain and boot-loader formats: first record and slot size.
std::optional<Place> FixedPlace(ImageView image, ImageCode imageCode, int kind) {
  switch (imageCode) {
    // Kind 1..3 picks a slot by stride: kind 2 here is 0xB7E0 + 0x60 = 0xB840, with 0x60 bytes of
    // room.
    case code::kPlainAtB701: return Place{0xB7E0 + 0x60 * (kind - 1), false, 0, 0x60, false};
    case code::kPlainAt6781: return Place{0x7830 + 0x50 * (kind - 1), false, 0, 0x50, false};
    case code::kBootLoader: {
      // Boot-loader images keep the three records only behind the "Z<" mark at 0xFF00; without it
      // there is no place.
      if (!image.Matches(0xFF00, "Z<")) return std::nullopt;
      constexpr Pos kRecords[] = {0xFF02, 0xFF44, 0xFF86};
      // kind indexes kRecords directly, so it must already lie in 1..3, which SetStringToBin
      // checks before any lookup.
      return Place{kRecords[kind - 1], false, 0, 0x42, false};
    }
    default: return std::nullopt;
  }
}

// Status of the place lookup and the place itself.
Status FindPlace(ImageView image, int kind, Place* place) {
  uint8_t index = 0;
  if (Status s = GetStringIndexFromBin(image, kind, &index); s != status::kOk) return s;
  // An index of 0 means the descriptor names no string for this kind, and so does 0xFF, which
  // erased flash or a read past the view's end gives; either way there is nothing to overwrite.
  if (index == 0 || index == 0xFF) return status::kNotImplemented;

  const ImageCode imageCode = ClassifyImage(image);
  switch (imageCode) {
    case code::kUnknown: return status::kUnexpected;
    case code::kPlainAtB701:
    case code::kPlainAt6781:
    case code::kBootLoader: {
      const std::optional<Place> fixed = FixedPlace(image, imageCode, kind);
      if (!fixed) return status::kNotImplemented;
      *place = *fixed;
      return status::kOk;
    }
    case code::kFamD:
    case code::kFamH: {
      uint32_t sector = 0;
      if (Status s = GetStringSectorOffset(image, &sector); s != status::kOk) return s;
      // Entries follow each other by kStringEntryStride: kind 3 is at sector + kStringEntry + 2
      // strides.
      const Pos entry = Pos{sector} + custom_sector::kStringEntry + custom_sector::kStringEntryStride * (kind - 1);
      // The byte before the entry is the length readers use; under 2 it is no record's length,
      // which is the same test GetStringFromBin makes.
      if (image.At(entry - 1) < 2) return status::kOutOfMemory;
      *place = Place{Pos{image.Address20(entry)}, true, entry - 1, string_record::kBareSlot, false};
      return status::kOk;
    }
    default: break;
  }
  const HeaderFormat* format = FindHeaderFormat(imageCode);
  if (!format) return status::kNotImplemented;
  // Header formats keep a big-endian table of record addresses: index 2 with recordBias 1 reads
  // the word at HeaderOf + 6. Room 0 sends these places to PutWordTable, and only the product kind
  // keeps its record's length.
  const Pos at = image.Be16(HeaderOf(image) + 2 * (index + format->recordBias));
  *place = Place{at, false, 0, 0, kind == string_kind::kProduct};
  return status::kOk;
}

// Writes bytes at pos of a buffer that holds them (the caller checked).
void PutBytes(std::vector<uint8_t>& buffer, Pos pos, const std::vector<uint8_t>& bytes) {
  // There is no bounds check here: each caller has already checked with Inside or grown the
  // buffer, or the copy would run past the vector.
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + pos);
}

bool Inside(Pos pos, size_t count, size_t size) { return pos >= 0 && static_cast<uint64_t>(pos) + count <= size; }

EditOutcome PutBare(std::vector<uint8_t>& payload, const Place& place, std::string_view text, bool glitch) {
  if (!string_record::BareFits(text.size(), glitch, place.room)) return Fail(status::kInvalidArg);
  const std::vector<uint8_t> descriptor = string_record::BareDescriptor(text, glitch);
  if (!Inside(place.at, descriptor.size(), payload.size())) return Fail(status::kUnexpected);
  PutBytes(payload, place.at, descriptor);
  // The entry's length byte must follow the new descriptor's first byte, or readers would copy the
  // old length's worth of text.
  payload[static_cast<size_t>(place.entryLength)] = descriptor[0];
  return {status::kOk, true};
}

// Fixed slots: the old text is cleared within the slot, the record rewritten in it.
EditOutcome PutFixed(std::vector<uint8_t>& payload, const Place& place, std::string_view text, bool glitch) {
  if (!string_record::LengthPrefixedFits(text.size(), glitch, place.room)) return Fail(status::kInvalidArg);
  if (!Inside(place.at, place.room, payload.size())) return Fail(status::kUnexpected);
  // Byte +1 holds the old record's length; its text takes that many bytes minus 2.
  const size_t oldLength = payload[static_cast<size_t>(place.at) + 1];
  // The clear is capped to the slot's text area. With room 0x60, an erased length 0xFF would give
  // 253 bytes, but only 0x5C are cleared; a length under 2 clears nothing.
  const size_t oldBytes = std::min(oldLength < 2 ? 0 : oldLength - 2, place.room - 4);
  // Clearing to 0xFF before writing stops a shorter new text from leaving the old text's tail in
  // the slot.
  std::fill_n(payload.begin() + place.at + 4, oldBytes, 0xFF);
  PutBytes(payload, place.at, string_record::LengthPrefixed(text, glitch));
  return {status::kOk, true};
}

// Word tables: the record is rewritten at its address and the image's length follows the
// change of the text's length (the records end the image). The product keeps its length.
EditOutcome PutWordTable(std::vector<uint8_t>& payload, const Place& place, std::string_view text, bool glitch) {
  const ImageView image{payload};
  const size_t oldLength = image.At(place.at + 1);
  // A length byte under 2 is no record to replace.
  if (oldLength < 2) return Fail(status::kOutOfMemory);
  const size_t oldBytes = oldLength - 2;
  if (!Inside(place.at, 4 + oldBytes, payload.size())) return Fail(status::kUnexpected);
  const size_t oldChars = oldBytes / 2;
  // For the product, the old character count is both the limit and the count written, so its
  // record length stays the same. Other kinds take up to kMaxChars and are sized by the text.
  const size_t capacity = place.keepsLength ? oldChars : string_record::kMaxChars;
  const size_t chars = place.keepsLength ? oldChars : text.size();
  // The new descriptor length must fit in the single length byte.
  if (text.size() > capacity || string_record::DescriptorLength(chars, glitch) > 0xFF) return Fail(status::kInvalidArg);

  const std::vector<uint8_t> record = string_record::LengthPrefixed(text, glitch, place.keepsLength ? oldChars : 0);
  // The payload's end moves by two bytes per character gained or lost, plus two with glitch. Going
  // from 10 characters to 14 without glitch gives +8; going to 6 gives -8.
  const int64_t change = 2 * (static_cast<int64_t>(chars) - static_cast<int64_t>(oldChars)) + (glitch ? 2 : 0);
  const auto newSize = static_cast<size_t>(static_cast<int64_t>(payload.size()) + change);
  // Growing first, with 0xFF, lets a longer record be written in place; any shrink waits until
  // after the write.
  payload.resize(std::max(payload.size(), newSize), 0xFF);
  std::fill_n(payload.begin() + place.at + 4, oldBytes, 0xFF);
  PutBytes(payload, place.at, record);
  // Bytes after the record are not moved; the payload just ends change bytes later or earlier.
  payload.resize(newSize);
  return {status::kOk, true};
}

// The caller's text cut to maxLength, or nothing for a null text.
std::optional<std::string_view> CutText(const char* text, size_t maxLength) {
  if (!text) return std::nullopt;
  // strnlen reads no more than maxLength bytes, so an unterminated buffer of that size is cut
  // there; maxLength 0 gives an empty text.
  return std::string_view{text, strnlen(text, maxLength)};
}

Status SetFWString(const char* name, std::vector<uint8_t>* image, size_t* size, int kind, const char* text,
                   size_t maxLength, bool glitch) {
  LOG_IN(name);
  const std::optional<std::string_view> cut = CutText(text, maxLength);
  if (!cut) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  // SetStringToBin does the edit on the payload that EditImage hands to the lambda.
  const Status s = EditImage(image, size, [&](std::vector<uint8_t>& payload) { return SetStringToBin(payload, kind, *cut, glitch); });
  if (s != status::kOk) LOG_STATUS(s);
  LOG_OUT(name);
  return s;
}

}  // namespace

EditOutcome SetStringToBin(std::vector<uint8_t>& payload, int kind, std::string_view text, bool glitch) {
  // Kinds outside 1..3 are refused before any lookup, because FixedPlace and the entry arithmetic
  // depend on that range.
  if (kind < string_kind::kManufacturer || kind > string_kind::kSerialNumber) return Fail(status::kNoInterface);
  // The general length limit is checked first; each writer then checks its own place's room.
  if (text.size() > string_record::kMaxChars) return Fail(status::kInvalidArg);
  Place place;
  if (Status s = FindPlace(ImageView{payload}, kind, &place); s != status::kOk) return Fail(s);
  // Bare is tested first because bare places also carry a non-zero room.
  if (place.bare) return PutBare(payload, place, text, glitch);
  if (place.room != 0) return PutFixed(payload, place, text, glitch);
  return PutWordTable(payload, place, text, glitch);
}

EditOutcome SetSNToBin(std::vector<uint8_t>& payload, std::string_view text, size_t maxLength) {
  uint32_t sector = 0;
  // The SN lives in the string sector, so a format without one fails here with the sector lookup's
  // status.
  if (Status s = GetStringSectorOffset(ImageView{payload}, &sector); s != status::kOk) return Fail(s);
  if (!string_record::SNFits(text.size())) return Fail(status::kInvalidArg);
  // A text of 0 or 1 characters succeeds without writing, with the flag false.
  if (text.size() < 2) return {status::kOk, false};

  const size_t at = size_t{sector} + custom_sector::kSNRecord;
  // A value of 0 or 0xFF here marks the SN's first write; this covers a record never written,
  // erased flash, or a position beyond the payload, which reads as 0xFF.
  const uint8_t oldLength = ImageView{payload}.At(static_cast<Pos>(at) + 1);
  // A first SN makes room for as long an SN as the caller allows.
  if (oldLength == 0 || oldLength == 0xFF) {
    // Room is made for min(maxLength, 128) UTF-16 characters plus a 4-byte head: maxLength 20
    // needs at + 44 bytes, and maxLength 500 needs at + 260.
    const size_t room = at + std::min(maxLength, kSNRoomChars) * 2 + 4;
    if (payload.size() < room) payload.resize(room, 0x00);
  }
  const std::vector<uint8_t> record = string_record::SNRecord(text);
  // The record itself may still need more than that room, so the payload grows again with zeros to
  // hold it.
  if (payload.size() < at + record.size()) payload.resize(at + record.size(), 0x00);
  PutBytes(payload, static_cast<Pos>(at), record);
  return {status::kOk, true};
}

}  // namespace zarvex

namespace zarvex {

Status SetFWManufacturerString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch) {
  return SetFWString("camera::SetFWManufacturerString", image, size, string_kind::kManufacturer, text, maxLength, glitch);
}

Status SetFWProductString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch) {
  return SetFWString("camera::SetFWProductString", image, size, string_kind::kProduct, text, maxLength, glitch);
}

Status SetFWSerialNumberString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch) {
  return SetFWString("camera::SetFWSerialNumberString", image, size, string_kind::kSerialNumber, text, maxLength, glitch);
}

Status SetFWSNString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength) {
  LOG_IN("camera::SetFWSNString");
  const std::optional<std::string_view> cut = CutText(text, maxLength);
  if (!cut) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  Status s = status::kOk;
  // maxLength 0 writes nothing and answers success; a null text is still refused above.
  if (maxLength != 0) {
    s = EditImage(image, size, [&](std::vector<uint8_t>& payload) { return SetSNToBin(payload, *cut, maxLength); });
    if (s != status::kOk) LOG_STATUS(s);
  }
  LOG_OUT("camera::SetFWSNString");
  return s;
}

}  // namespace zarvex
