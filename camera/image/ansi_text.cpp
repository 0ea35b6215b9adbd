/*
 * Narrows UTF-16LE text unit by unit, stopping at a NUL unit, the input's end or the limit, and
 * NUL-terminates out whenever it has room.
 */
#include "camera/image/ansi_text.h"

#include <algorithm>

namespace zarvex {

void Utf16LeToAnsi(const uint8_t* utf16le, size_t bytes, char* out, size_t capacity, size_t maxChars) {
  if (!out || capacity == 0) return;
  // One byte is kept for the NUL: capacity 8 and maxChars 20 give at most 7 characters.
  const size_t limit = std::min(maxChars, capacity - 1);
  size_t n = 0;
  for (size_t i = 0; i < bytes && n < limit; i += 2) {
    const unsigned lo = utf16le[i];
    const unsigned hi = i + 1 < bytes ? utf16le[i + 1] : 0;  // an odd last byte pairs with 0
    const unsigned unit = hi << 8 | lo;
    if (unit == 0) break;
    out[n++] = static_cast<char>(unit <= 0xFF ? unit : '?');
  }
  out[n] = '\0';
}

}  // namespace zarvex
