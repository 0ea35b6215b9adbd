// The rework cache: a family's last usable serial record, kept in the temporary directory as
// "<chip number>_VRSN.bin" (5304, 5309, 5308, 5303, 5302), so that a later rework of a camera
// whose own record is not usable still carries one into the new image.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zarvex/status.h"

namespace zarvex::rework_cache {

// Larger files are no record this tool wrote (a record is at most 71 bytes): they are not used.
inline constexpr size_t kMaxRecordFile = 256;

// The temporary directory's cache file of that chip number.
std::string PathOf(int chipNumber);

// Replaces the cache file with the record through a scratch file and a rename, so a crash
// never leaves half a record that a later rework would burn into a camera. 0, or the
// system's error as a status (0x8007xxxx).
Status Save(int chipNumber, std::span<const uint8_t> record);

// The cached record; the default manufacturer record when there is no usable cache file.
std::vector<uint8_t> Load(int chipNumber);

// 0x00, 0x1E, 0x1E, 0x03, "VantrelIT INC" in UTF-16LE, then 0x2E 0x88: 32 bytes.
const std::vector<uint8_t>& DefaultRecord();

}  // namespace zarvex::rework_cache
