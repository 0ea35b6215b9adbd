// The process-wide SPI chip-select level: writing it to the chip-select register asserts the
// flash chip select, writing 2 minus it releases it. Chip recognition sets it (2 on the oldest
// chips, 0 elsewhere); it stays until set again.
#pragma once
#include <cstdint>

namespace zarvex {

uint8_t SpiChipSelectLevel();
void SetSpiChipSelectLevel(uint8_t level);

}  // namespace zarvex
