// The status values of the camera library: 32-bit, 0 for success. HRESULT-style values come
// from the platform (the system defines them); the library's own plain-number results are here.
#pragma once
#include <cstdint>
#include <string>

#include "platform/os/hresult.h"
#include "platform/os/system_message.h"

namespace zarvex {

using Status = hr::Status;

namespace status {
using namespace ::zarvex::hr;  // kOk, kPointer, kInvalidArg, kFail, kNotImplemented, ...

inline constexpr Status kNothingToDo = 1;         // no header, nothing to do, no such camera
inline constexpr Status kNotSecure = 11;          // not in a secure state
inline constexpr Status kBadFlashType = 87;       // flash-type code outside 0..75
inline constexpr Status kBadChipCode = 160;       // requested chip code outside 101..112
inline constexpr Status kNoVideoInputs = 648;     // video inputs cannot be enumerated / entry mismatch
inline constexpr Status kNoDeviceAtLocation = 1248;
}  // namespace status

// "0x%08X <system text>" for messages shown to people.
inline std::string StatusText(Status s) { return platform::SystemMessageText(static_cast<uint32_t>(s)); }

}  // namespace zarvex
