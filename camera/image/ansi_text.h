// Narrow texts are single-byte (ISO-8859-1): UTF-16 converts character for character, and a
// character outside that range becomes '?', as the system's default character.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zarvex {

// Converts the UTF-16LE units in [utf16le, utf16le + bytes) up to the first NUL into out,
// writing at most maxChars characters and never more than capacity bytes with the NUL.
void Utf16LeToAnsi(const uint8_t* utf16le, size_t bytes, char* out, size_t capacity, size_t maxChars);

}  // namespace zarvex
