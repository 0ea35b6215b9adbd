// The flash-class byte that some families' firmware reads from its own image to pick the
// instruction set of the fitted part.
#include "camera/chip/chip_traits.h"
#include "camera/chip/core.h"
#include "camera/flash/flash_command_set.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

// The code of each command-set class in the three code columns the chips' firmware knows.
struct ClassCodes {
  int flashClass;
  uint8_t oldest;
  uint8_t firstGeneration;
  uint8_t header;
};

constexpr ClassCodes kCodes[] = {{0, 0, 1, 4}, {1, 1, 2, 1}, {2, 4, 5, 2},  {3, 5, 6, 9},
                                 {4, 6, 7, 10}, {5, 3, 4, 8}, {6, 7, 8, 5}, {10, 0, 1, 0x46}};

}  // namespace

int core::GetFlashCommandClass(uint8_t flashType) { return FlashCommandClassOf(flashType); }

Status core::PatchImageFlashMode(std::span<uint8_t> image, uint8_t flashType) {
  if (!CheckExt()) return status::kPointer;
  if (!image.data()) {
    LOG_ERR("Parameter is NULL\r\n");
    return status::kInvalidArg;
  }
  const int flashClass = GetFlashCommandClass(flashType);
  const ClassCodes* codes = &kCodes[0];
  for (const ClassCodes& c : kCodes)
    if (c.flashClass == flashClass) codes = &c;
  const FlashModePatch& patch = TraitsOfChip(pExt()->ChipCode).flashModePatch;
  uint8_t code = 0;
  switch (patch.codes) {
    case FlashModePatch::Codes::kNone: return status::kNothingToDo;
    case FlashModePatch::Codes::kOldest: code = codes->oldest; break;
    case FlashModePatch::Codes::kFirstGeneration: code = codes->firstGeneration; break;
    case FlashModePatch::Codes::kHeader: code = codes->header; break;
  }
  if (patch.offset < image.size()) image[patch.offset] = code;
  return status::kNothingToDo;
}

}  // namespace zarvex
