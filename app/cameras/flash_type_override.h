// The SFType setting: a flash-type code forced on every selected camera, so a line with a
// part the cameras cannot identify still works.
#pragma once
#include <cstdint>
#include <optional>

namespace zarvex::app {

// The code the setting forces; nullopt when the camera is to be asked (setting 0, or a lowest
// hex digit of 0 or above 7).
std::optional<uint8_t> ForcedFlashType(uint32_t sfType);

}  // namespace zarvex::app
