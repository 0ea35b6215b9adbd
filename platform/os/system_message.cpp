/*
 * Turns a status value into message text, falling back to a formatted hex number, and turns an
 * errno from a system call into an hr status, with several errno values sharing one status.
 */
#include "platform/os/system_message.h"

#include <cerrno>
#include <cstdio>

#include "platform/os/hresult.h"

namespace zarvex::platform {

// Full status values and bare small numbers such as 122 and 259 are matched as written; any other
// value, including the full form of a listed bare number, gets the fallback text.
std::string SystemMessageText(uint32_t status) {
  switch (status) {
    case 0: return "The operation completed successfully.";
    case 1: return "Incorrect function.";
    case 0x80004001: return "Not implemented";
    case 0x80004002: return "No such interface supported";
    case 0x80004003: return "Invalid pointer";
    case 0x80004005: return "Unspecified error";
    case 0x80004021: return "The operation attempted to access data outside the valid range";
    case 0x8000FFFF: return "Catastrophic failure";
    case 0x80070002: return "The system cannot find the file specified.";
    case 0x80070005: return "Access is denied.";
    case 0x8007000E: return "Not enough memory resources are available to complete this operation.";
    case 0x80070015: return "The device is not ready.";
    case 0x8007001F: return "A device attached to the system is not functioning.";
    case 0x80070032: return "The request is not supported.";
    case 0x80070057: return "The parameter is incorrect.";
    case 0x800700DF: return "The file size exceeds the limit allowed and cannot be saved.";
    case 0x800700EA: return "More data is available.";
    case 0x80070490: return "Element not found.";
    case 0x8007045D: return "The request could not be performed because of an I/O device error.";
    case 0x800705B4: return "This operation returned because the timeout period expired.";
    case 122: return "The data area passed to a system call is too small.";
    case 259: return "No more data is available.";
    case 648: return "The video-input devices cannot be enumerated.";
    case 1248: return "No device was found at the requested location.";
    default: break;
  }
  // The fallback is 16 characters plus at most eight hex digits and a NUL, 25 bytes, so 40 never
  // truncates; 0x1F gives "Unknown error 0x0000001F".
  char text[40];
  std::snprintf(text, sizeof text, "Unknown error 0x%08X", status);
  return text;
}

}  // namespace zarvex::platform

namespace zarvex::hr {

Status FromErrno(int err) {
  // Related errors share a status: ENODEV, ENXIO, ESHUTDOWN and EPIPE all mean the device is gone,
  // and ENOSPC and EOVERFLOW both give kMoreData.
  switch (err) {
    case 0: return kOk;
    case ENODEV:
    case ENXIO:
    case ESHUTDOWN:
    case EPIPE: return kDeviceGone;
    case EAGAIN:
    case EBUSY: return kNotReady;
    case ENOENT: return kFileNotFound;
    case EACCES:
    case EPERM: return kAccessDenied;
    case EINVAL:
    case ERANGE: return kInvalidArg;
    case ENOMEM: return kOutOfMemory;
    case ENOSPC:
    case EOVERFLOW: return kMoreData;
    case ETIMEDOUT: return kTimeout;
    case ENOTTY:
    case EOPNOTSUPP: return kNotSupported;
    case EIO: return kIoDevice;
    // Any other errno keeps its low 16 bits under 0x80070000, so err 9 gives 0x80070009.
    default: return Value(0x80070000u | (static_cast<uint32_t>(err) & 0xFFFF));
  }
}

}  // namespace zarvex::hr
