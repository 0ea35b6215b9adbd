// Carrying a camera's own string data into an image before a download (the rework): the
// buffer half. The family reads the camera's flash and hands over what it read; these choose
// the record and put it into the payload.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "camera/image/image_view.h"

namespace zarvex::rework_payload {

// A camera's serial record at the start of its record sector: usable when its length byte
// (byte 1) is at most 66; the record is then that many bytes plus extra (2, or 5 for 5302).
std::optional<std::vector<uint8_t>> CameraRecord(ImageView recordSector, size_t extra = 2);

// True when the payload starts with a header (0x89 and a byte whose high nibble is 1).
bool HasHeader(ImageView payload);

// Which pointer word of the payload's header names where the record goes, by family.
enum class Destination {
  kByVariant,      // 5304, 5309, 5308: by the camera's header variant, with the mode
  kWithMode,       // 5303: H + 32 + 4 x mode whatever the variant
  kByVariantOnly,  // 5302: by the variant, without the mode
};

// The record's place L in the payload: the big-endian word at H + 32, or H + 34 when the
// camera's header variant is 0x17 or 0x18, plus 4 x mode where the rule has the mode (the
// first rule only for variants 0x16 .. 0x18).
uint32_t RecordPlace(ImageView payload, Destination rule, uint8_t cameraVariant, int mode);

// Copies the record into the payload at L; the payload grows by the record's length (the
// record ends the payload's string data). A place beyond the payload's end leaves it
// unchanged and answers false.
bool PlaceRecord(std::vector<uint8_t>& payload, uint32_t place, const std::vector<uint8_t>& record);

// 5302: the 4096 payload bytes at A become the camera's; a payload that ends before A + 4096
// is left unchanged (false).
bool ReplaceSector(std::vector<uint8_t>& payload, uint32_t address, ImageView cameraSector);

// The string sector of the code-bank and prefixed families: the camera's manufacturer and
// serial-number table entries and their descriptors, read from cameraFlash (a buffer that
// mirrors flash addresses) in the camera's string sector, go to the same places of the
// payload's string sector, each entry pointing at its default slot there. An index outside
// 1..3 ends the carrying there. Answers false, with the payload unchanged, when a place lies
// outside the payload.
bool CarryStringEntries(std::vector<uint8_t>& payload, uint32_t payloadSector, ImageView cameraFlash,
                        uint32_t cameraSector, uint8_t manufacturerIndex, uint8_t serialIndex);

// The payload's code slot for CarryStringEntries: chosen by the code-select byte of a "CY"
// image that also carries "CY" at 0x7000, else 0.
uint32_t CodeSlotOf(ImageView payload);

}  // namespace zarvex::rework_payload
