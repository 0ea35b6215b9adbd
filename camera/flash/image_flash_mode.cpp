// The flash-class byte that some families' firmware reads from its own image to pick the
// instruction set of the fitted part.
#include "camera/chip/core.h"
#include "camera/flash/flash_command_set.h"
#include "camera/base/trace_log.h"

namespace zarvex {
namespace {

struct ClassCodes {
  int flashClass;
  uint8_t oldest;  // 'f', 'g', 'h'
  uint8_t i;       // 'i'
  uint8_t header;  // 'j', 'k', 'm'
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
  size_t offset = 0;
  uint8_t code = 0;
  switch (pExt->ChipCode) {
    case 'f': case 'g': offset = 0xC006; code = codes->oldest; break;
    case 'h': offset = 0x501F; code = codes->oldest; break;
    case 'i': offset = 0x6010; code = codes->i; break;
    case 'j': case 'k': case 'm': offset = 2; code = codes->header; break;
    default: return status::kNothingToDo;
  }
  if (offset < image.size()) image[offset] = code;
  return status::kNothingToDo;
}

}  // namespace zarvex
