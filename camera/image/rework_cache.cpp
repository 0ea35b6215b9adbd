/*
 * Keeps one serial record per chip number in a file in the temporary directory. Save replaces that
 * file whole. Load reads it back, and when the file cannot be read or is empty it falls back to a
 * built-in manufacturer record, so Load always yields some record.
 */
#include "camera/image/rework_cache.h"

#include "camera/base/string_records.h"
#include "camera/base/trace_log.h"
#include "platform/os/paths.h"
#include "platform/os/replace_file.h"
#include "platform/os/whole_file.h"

namespace zarvex::rework_cache {

// The name is appended directly to TempDirectory's result with no separator added here; chip 5304
// gives "<temp>5304_VRSN.bin".
std::string PathOf(int chipNumber) { return platform::TempDirectory() + std::to_string(chipNumber) + "_VRSN.bin"; }

Status Save(int chipNumber, std::span<const uint8_t> record) {
  const std::string path = PathOf(chipNumber);
  // A non-zero result is an errno value; it is turned into a status and logged together with the
  // path.
  const int error = platform::ReplaceFile(path, record.data(), record.size(), 0644);
  if (error == 0) return status::kOk;
  const Status s = hr::FromErrno(error);
  LOG_ERR("Cannot write %s\r\n", path.c_str());
  LOG_STATUS(s);
  return s;
}

std::vector<uint8_t> Load(int chipNumber) {
  const std::string path = PathOf(chipNumber);
  const platform::WholeFile file = platform::ReadWholeFile(path, kMaxRecordFile);
  // Any failed read, and an empty file, give a copy of the default record.
  if (!file.ok() || file.bytes.empty()) {
    LOG_WRN("No rework record in %s (%s), the default one is used\r\n", path.c_str(), file.reason.c_str());
    return DefaultRecord();
  }
  return {file.bytes.begin(), file.bytes.end()};
}

const std::vector<uint8_t>& DefaultRecord() {
  // Built once on first use and then shared; Load hands out copies of it.
  static const std::vector<uint8_t> record = [] {
    std::vector<uint8_t> r = string_record::LengthPrefixed("VantrelIT INC", false);
    r[1] = r[2] = 0x1E;  // the length counts a fourteenth unit, 0x882E, that follows the text
    r.insert(r.end(), {0x2E, 0x88});
    return r;
  }();
  return record;
}

}  // namespace zarvex::rework_cache
