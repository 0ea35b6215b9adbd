// Status values: 32-bit, HRESULT style. The operating system defines them, so they live
// at the bottom layer; the camera library names the ones it uses in camera/status.h.
#pragma once
#include <cstdint>
#include <string>

namespace zarvex::hr {

using Status = int32_t;

constexpr Status Value(uint32_t v) { return static_cast<Status>(v); }

inline constexpr Status kOk = 0;
inline constexpr Status kNotImplemented = Value(0x80004001);   // E_NOTIMPL
inline constexpr Status kNoInterface = Value(0x80004002);      // E_NOINTERFACE
inline constexpr Status kPointer = Value(0x80004003);          // E_POINTER
inline constexpr Status kFail = Value(0x80004005);             // E_FAIL
inline constexpr Status kDowngrade = Value(0x80004021);
inline constexpr Status kUnexpected = Value(0x8000FFFF);       // E_UNEXPECTED
inline constexpr Status kInvalidArg = Value(0x80070057);       // E_INVALIDARG
inline constexpr Status kOutOfMemory = Value(0x8007000E);      // E_OUTOFMEMORY
inline constexpr Status kDeviceGone = Value(0x8007001F);       // ERROR_GEN_FAILURE as HRESULT
inline constexpr Status kNotReady = Value(0x80070015);         // ERROR_NOT_READY as HRESULT
inline constexpr Status kMoreData = Value(0x800700EA);         // ERROR_MORE_DATA as HRESULT
inline constexpr Status kNotFound = Value(0x80070490);         // ERROR_NOT_FOUND as HRESULT
inline constexpr Status kElementNotFound = Value(0x80070490);
inline constexpr Status kAccessDenied = Value(0x80070005);
inline constexpr Status kFileNotFound = Value(0x80070002);
inline constexpr Status kNotSupported = Value(0x80070032);
inline constexpr Status kTimeout = Value(0x800705B4);
inline constexpr Status kIoDevice = Value(0x8007045D);        // ERROR_IO_DEVICE as HRESULT

// Win32 error codes (plain numbers) that the device-database and hub queries answer.
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorGenFailure = 31;

// Maps an errno value to the status a Windows stack would give for the same failure.
Status FromErrno(int err);

}  // namespace zarvex::hr
