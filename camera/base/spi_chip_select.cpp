/*
 * Keeps the chip-select level in one process-wide variable, which is 0 until it is set.
 */
#include "camera/base/spi_chip_select.h"

namespace zarvex {
namespace {
uint8_t g_level = 0;
}  // namespace

uint8_t SpiChipSelectLevel() { return g_level; }
void SetSpiChipSelectLevel(uint8_t level) { g_level = level; }

}  // namespace zarvex
