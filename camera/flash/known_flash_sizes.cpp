// The size range of the built-in flash part table, for tools that check part descriptions.
#include <algorithm>

#include "camera/flash/flash_parts.h"
#include "zarvex/flash_part.h"

namespace zarvex {

FlashSizeRange KnownFlashSizes() {
  FlashSizeRange range{UINT32_MAX, 0};
  for (const FlashPart& part : FlashParts()) {
    if (part.size == 0) continue;
    range.smallest = std::min(range.smallest, part.size);
    range.largest = std::max(range.largest, part.size);
  }
  return range;
}

}  // namespace zarvex
