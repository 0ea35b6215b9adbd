// The system's message text of a status value, as the operating system would word it.
#pragma once
#include <cstdint>
#include <string>

namespace zarvex::platform {

// Never empty: an unknown value gives "Unknown error 0x%08X".
std::string SystemMessageText(uint32_t status);

}  // namespace zarvex::platform
