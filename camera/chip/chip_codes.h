// The one-byte codes naming a camera's chip: ChipCode selects the family core, ChipSubCode
// tells variants of a chip apart.
#pragma once
#include <cstdint>

namespace zarvex::chip_code {

inline constexpr uint8_t kNotRecognised = 'd';  // only while recognition runs
inline constexpr uint8_t kGeneric = 'e';        // no family found; as a request: any chip
inline constexpr uint8_t kOlder6x = 'f';        // IC identifier 0x60..0x6F
inline constexpr uint8_t kOlder9x = 'g';        // IC identifier 0x90..0x9F
inline constexpr uint8_t k5301 = 'h';
inline constexpr uint8_t k5302 = 'i';
inline constexpr uint8_t k5303 = 'j';
inline constexpr uint8_t k5304 = 'k';
inline constexpr uint8_t k5305 = 'l';
inline constexpr uint8_t k5306 = 'm';
inline constexpr uint8_t k5307 = 'n';
inline constexpr uint8_t k5308 = 'o';
inline constexpr uint8_t k5309 = 'p';
inline constexpr uint8_t k5310 = 'q';

// Sub-codes that differ from the chip's code.
inline constexpr uint8_t kSub5308Car = 'q';
inline constexpr uint8_t kSub5308R = 'r';
inline constexpr uint8_t kSub5309 = 's';
inline constexpr uint8_t kSub5310T = 't';
inline constexpr uint8_t kSub5310U = 'u';

}  // namespace zarvex::chip_code
