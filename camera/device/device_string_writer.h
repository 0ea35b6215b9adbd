// Rewriting the manufacturer or serial-number string in a camera's flash by the family's
// writer: the length-prefixed record in its sector (the header and fixed-place chips), or the
// bare descriptor in the string sector's table (the code-bank and prefixed families).
#pragma once
#include <string_view>

#include "camera/flash/core_families.h"

namespace zarvex {

// A camera whose descriptor names no such string (index 0 or 0xFF) is told so with 0x80004001
// before anything is written; so is a family without a writer. A text whose record does not fit
// its place is refused with 0x80070057, nothing written.
Status SetDeviceString(MyCoreExtBaseCustom& engine, int kind, std::string_view text, bool glitch);

// Whether the text's record fits the family's string place as far as it is known before the
// camera is read (the string-sector slot); the record writers check their sector's room again.
bool DeviceStringFits(const FamilyTraits& family, size_t chars, bool glitch);

}  // namespace zarvex
