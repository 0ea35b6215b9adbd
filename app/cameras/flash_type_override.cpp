/*
 * Maps the SFType setting to a flash-type code by its two lowest hex digits. The low digit picks
 * the case, and for 1, 2 and 6 the next digit picks among variants.
 */
#include "app/cameras/flash_type_override.h"

namespace zarvex::app {

std::optional<uint8_t> ForcedFlashType(uint32_t sfType) {
  const uint32_t low = sfType & 0xF;
  const uint32_t high = (sfType >> 4) & 0xF;
  switch (low) {
    case 1: {
      static constexpr uint8_t kByHigh[] = {0x01, 0x07, 0x0D, 0x19, 0x1D, 0x1F};
      // 0x21 gives 0x0D; a high digit past the table, as in 0x61, falls back to 0x07.
      return high < sizeof kByHigh ? kByHigh[high] : uint8_t{0x07};
    }
    case 2: return high == 0 ? 0x3C : 0x3D;
    case 3: return 0x40;
    case 4: return 0x41;
    case 5: return 0x44;
    case 6: {
      static constexpr uint8_t kByHigh[] = {0x45, 0x47, 0x48, 0x46};
      return high < sizeof kByHigh ? kByHigh[high] : uint8_t{0x47};
    }
    case 7: return 0x4A;
    default: return std::nullopt;
  }
}

}  // namespace zarvex::app
