// Byte-order helpers shared by the whole library. Values on the extension-unit wire and in USB
// descriptors are little-endian; structures in firmware images and flash headers are big-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zarvex {

inline uint16_t GetLittleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void PutLittleEndian16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLittleEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint16_t GetBigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void PutBigEndian16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

// The big-endian u32 at buffer + offset + secondOffset (header fields are addressed as a table
// position plus a field offset).
inline uint32_t GetBigEndian32(const uint8_t* buffer, size_t offset, size_t secondOffset = 0) {
  const uint8_t* p = buffer + offset + secondOffset;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Stores value big-endian at buffer + offset; flag is ORed into the second stored byte (bits
// 23..16), where flash addresses carry their window bit.
inline void PutBigEndian32(uint8_t* buffer, size_t offset, uint32_t value, uint8_t flag = 0) {
  uint8_t* p = buffer + offset;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>((value >> 16) | flag);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

}  // namespace zarvex
