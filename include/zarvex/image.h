// The public image API: what a program needs to inspect and wrap firmware image files. An
// image is the byte file written into the camera's flash from address 0, plain or inside the
// envelope. Every call answers a status (zarvex/status.h); nothing throws, and no call reads
// outside the bytes it is given.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zarvex/status.h"

namespace zarvex {

// ---- Size limit -------------------------------------------------------------------------
// The biggest flash part the tool knows holds 16 MiB; four times that leaves room for
// envelopes and odd dumps while refusing absurd files before anything is allocated or read.
inline constexpr size_t kMaxImageSize = size_t{64} << 20;

// ERROR_FILE_TOO_LARGE as a status: the image is above kMaxImageSize.
inline constexpr Status kImageTooLarge = hr::Value(0x800700DF);

// ---- Classification ---------------------------------------------------------------------
// Which of the sixteen image formats a buffer holds. The letters are shared with the chip
// codes but name formats, not chips.
using ImageCode = uint8_t;

namespace image_code {
inline constexpr ImageCode kPlainAt8000 = 'c';
inline constexpr ImageCode kPlainAtB701 = 'd';
inline constexpr ImageCode kPlainAt6781 = 'e';
inline constexpr ImageCode kBootLoader = 'f';
inline constexpr ImageCode kHeader17 = 'g';
inline constexpr ImageCode kHeader16 = 'h';
inline constexpr ImageCode kHeader26 = 'i';
inline constexpr ImageCode kModel5311 = 'j';
inline constexpr ImageCode kFamD = 'k';
inline constexpr ImageCode kHeader19 = 'l';
inline constexpr ImageCode kIt18K = 'm';
inline constexpr ImageCode kHeader1B = 'n';
inline constexpr ImageCode kHeader1A = 'o';
inline constexpr ImageCode kHeader1C = 'p';
inline constexpr ImageCode kFamH = 'q';
inline constexpr ImageCode kUnknown = 'r';
}  // namespace image_code

// Never fails and never reads outside [bytes, bytes + length): positions past the end read
// as 0xFF. The length itself matters too (the 18 KB format and the fixed-offset formats).
// Classify the payload of an opened image, not an envelope.
ImageCode ClassifyImage(const uint8_t* bytes, size_t length);

// ---- Envelope ---------------------------------------------------------------------------
// An 80-byte header ("encrypt.", payload offset 80, payload length, SHA-256 of the payload,
// 32 bytes of 0xFF) followed by the image, the whole enciphered with AES-192-CBC (zero IV)
// under the build's firmware key.
namespace envelope {
inline constexpr size_t kHeaderSize = 80;
inline constexpr size_t kOpenPadding = 4096;  // an opened copy is the input plus this much 0xFF
inline constexpr size_t kSealPadding = 336;   // a sealed buffer is the input plus this much
}  // namespace envelope

// Opens an envelope. *out is replaced by size + 4096 bytes of 0xFF holding either the
// deciphered envelope (status 0: digest matched; 0x8000FFFF: digest did not match, or the
// header is inconsistent) or a plain copy of the image (0x80004001: no envelope). Null image
// or out: 0x80070057. Sizes above kMaxImageSize: kImageTooLarge, nothing allocated.
Status FWDecryption(const uint8_t* image, size_t size, std::vector<uint8_t>* out);

// Seals an image: *out becomes size + 336 bytes whose first *size are the enciphered
// envelope. *size grows by 80, plus the 0xFF fill (0..15 bytes) that completes the last cipher
// block of an image whose length is not a multiple of 16; the digest covers that fill.
// Null arguments: 0x80070057.
Status FWEncryption(const uint8_t* image, size_t* size, std::vector<uint8_t>* out);

// An image as the parsers see it: the opened copy and where its payload lies in it.
struct OpenedImage {
  std::vector<uint8_t> buffer;
  size_t payloadOffset = 0;
  size_t payloadLength = 0;
  bool enveloped = false;

  std::span<const uint8_t> Payload() const { return {buffer.data() + payloadOffset, payloadLength}; }
};

// FWDecryption plus the payload choice every reader makes: 0 for a plain image (the whole
// copy) or a valid envelope (the bytes after its header); any other status is
// FWDecryption's failure and *out is left empty.
Status OpenImage(const uint8_t* image, size_t size, OpenedImage* out);

// What OpenImage found: no envelope, one whose digest matched, or one that cannot be opened.
enum class EnvelopeState { kNone, kValid, kDamaged };

// ---- Identity ---------------------------------------------------------------------------
// The identity an image would give a camera: USB vendor and product ID, device release
// (bcdDevice), firmware sub-version and the three descriptor texts (single-byte, NUL-ended).
struct ImageIdentity {
  uint16_t vid;
  uint16_t pid;
  uint16_t bcd;
  uint16_t subVersion;
  char manufacturer[64];
  char product[64];
  char serial[64];
};
static_assert(sizeof(ImageIdentity) == 200);

// Fills *identity (which the caller zeroes) from an image as loaded; the envelope is opened
// first. 0x80070057 for null arguments, the envelope's failure for a damaged envelope,
// kImageTooLarge above kMaxImageSize, 0x80004002 for an empty image or one of no known
// format. A prefix-and-boot-code-only image answers 0 without filling anything. The camera
// handle's method of the same name forwards here.
Status Get_information_BIN(ImageIdentity* identity, const uint8_t* image, size_t length);

// ---- Descriptor strings -----------------------------------------------------------------
namespace string_kind {
inline constexpr int kManufacturer = 1;
inline constexpr int kProduct = 2;
inline constexpr int kSerialNumber = 3;
}  // namespace string_kind

// The manufacturer, product and serial-number strings hold at most this many characters, the
// module serial number (SN) at most kImageSNMaxChars: the most its record's one length byte,
// (characters + 1) x 2, can count.
inline constexpr size_t kImageTextMaxChars = 32;
inline constexpr size_t kImageSNMaxChars = 126;

// The text of that kind from an image as loaded (the envelope is opened first; a damaged one
// fails with its status), NUL-terminated, single-byte, cut to capacity; *text is cleared
// first. 0x80004001 when the image has no such string. The camera handle's methods of the
// same names forward here.
Status GetFWManufacturerString(const uint8_t* image, size_t size, char* text, size_t capacity);
Status GetFWProductString(const uint8_t* image, size_t size, char* text, size_t capacity);
Status GetFWSerialNumberString(const uint8_t* image, size_t size, char* text, size_t capacity);

// The module serial number an image carries (the SN record at 0x300 of its string sector),
// NUL-terminated, single-byte, cut to capacity; *text is cleared first. 0x80004001 when the
// image holds no SN record, 1 when its format has no string sector.
Status GetFWSNString(const uint8_t* image, size_t size, char* text, size_t capacity);

// Writing strings into an image as loaded. *image holds the image in its first *size bytes; on
// success both are replaced: an enveloped image is sealed again, a plain one becomes a buffer
// of its new length plus one 0xFF byte. On any failure they are left as they were.
//
// The text is single-byte (Latin-1) and is cut to maxLength characters first. glitch puts the
// character U+0007 in front of the text. A text longer than its place in the image can hold
// is refused with 0x80070057: 32 characters for the records of the header, fixed and
// boot-loader formats (31 in the boot-loader format's 66-byte slots, 30 there with the glitch
// character), 31 (30) for the 64-byte descriptor slots of the custom sector, and for the
// product string of the header formats, whose record keeps its length, the record's own
// length (a shorter text is padded with U+0000). The header formats' image length follows
// the manufacturer's and the serial number's text length. 0x80004001 when the image has no
// such string, 0x8000FFFF for an image of no known format or a record outside the image.
Status SetFWManufacturerString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);
Status SetFWProductString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);
Status SetFWSerialNumberString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool glitch);

// Writes the SN record into the image's string sector, growing the image to hold it (a first
// SN makes room for min(maxLength, 128) characters). maxLength 0, or a text of fewer than two
// characters, changes nothing and answers 0; more than kImageSNMaxChars characters are
// refused with 0x80070057. 1 when the format has no string sector.
Status SetFWSNString(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength);

// ---- Layout -----------------------------------------------------------------------------
namespace famh {
// FW types of the prefixed format.
inline constexpr uint8_t kNonSecureCode = 0;
inline constexpr uint8_t kSecureCode = 1;
inline constexpr uint8_t kExtOnly = 2;
inline constexpr uint8_t kExtSecure = 3;

inline constexpr int kSlotsInPrefix = 2;  // the 100-byte prefix has room for two slots
}  // namespace famh

// "Non-secure code", "Secure mode", "Ext mode" or "Ext secure mode".
const char* FwTypeName(uint8_t fwType);

// The families of formats a layout is described for.
enum class ImageFormat { kPrefixed, kCodeOnly, kCodeBank, kHeader, kFixed, kBootLoader, kModel, kUnknown };

// "prefixed", "code-only", "code-bank", "header", "fixed", "boot-loader", "model", "unknown".
const char* ImageFormatName(ImageFormat format);

// One code slot of the prefix, its fields as stored (big-endian in the image).
struct PrefixSlot {
  uint32_t version = 0;
  uint32_t address = 0;
  bool updatable = false;
  bool hashValid = false;  // an erased (all 0xFF) hash marks the slot invalid
  std::array<uint8_t, 32> hash{};
};

struct ImagePrefix {
  uint32_t extVersion = 0;
  uint8_t slotCount = 0;
  uint8_t codeCurr = 0;
  uint8_t codePrev = 0;
  uint8_t layoutFlag = 0;
  std::array<PrefixSlot, famh::kSlotsInPrefix> slots{};
};

// The raw fields of a code image's header.
struct CodeHeader {
  uint32_t totalSize = 0;
  uint32_t attributeAddress = 0;
  uint32_t customSectorAddress = 0;
  uint32_t codeLength = 0;
  uint32_t version = 0;
};

// Prefixed and code-only images (code 'q'). An empty optional is a structure the image lacks.
struct PrefixedLayout {
  uint8_t fwType = 0;
  std::optional<ImagePrefix> prefix;        // only with the prefix signature
  std::optional<uint32_t> codeOffset;       // none when the prefix selects a slot it cannot hold
  std::optional<CodeHeader> codeHeader;     // none for prefix-and-boot-code images
  std::optional<uint32_t> attributeRecord;  // just after the attribute record's text
  std::optional<uint32_t> customSector;
};

// Code-bank images (code 'k').
struct CodeBankLayout {
  char type = 'W';  // 'S', 'T', 'U', 'V', or 'W' for none
  std::optional<uint32_t> codeOffset;
  std::optional<uint32_t> customSector;
  std::optional<uint8_t> proVersion;
};

// Header formats: where the pointer table (H) and the descriptor record (T) lie.
struct HeaderFormatLayout {
  uint16_t header = 0;
  uint16_t descriptorRecord = 0;
};

// The structure of an opened image's payload: of prefixed, codeBank and header, only the one
// that fits the image code can be present.
struct ImageLayout {
  ImageCode code = image_code::kUnknown;
  ImageFormat format = ImageFormat::kUnknown;
  size_t payloadOffset = 0;  // where the payload lies in the file (80 inside an envelope)
  size_t payloadLength = 0;
  std::optional<PrefixedLayout> prefixed;
  std::optional<CodeBankLayout> codeBank;
  std::optional<HeaderFormatLayout> header;
  std::optional<uint32_t> stringSector;                // none when the format has none
  std::array<std::optional<uint8_t>, 3> stringIndexes;  // by string kind - 1
};

// Everything the tool reads from an image file without a camera.
struct ImageReport {
  EnvelopeState envelope = EnvelopeState::kNone;
  Status identityStatus = status::kOk;  // Get_information_BIN's result
  ImageIdentity identity{};
  std::optional<ImageLayout> layout;    // none for a damaged envelope
};

// Describes an image as loaded. 0x80070057 for a null image or report (an empty image is a
// valid pointer with length 0), kImageTooLarge above kMaxImageSize; otherwise 0, whatever
// the image holds: the report says what could be read.
Status DescribeImage(const uint8_t* image, size_t length, ImageReport* report);

}  // namespace zarvex
