#include "app/settings/keep_data.h"

#include <climits>

#include "app/settings/hex_text.h"
#include "platform/os/profile.h"

namespace zarvex::app {
namespace {

// "start" is read into a ten-character buffer: nine characters count.
constexpr size_t kStartCapacity = 10;
constexpr size_t kStartDigits = 8;
constexpr uint32_t kTooLongStart = 0x10000;
// Stands for a missing "length" key: no file value can give it, as a value past the integer
// range wraps.
constexpr int kMissing = INT_MIN;

}  // namespace

std::vector<uint32_t> ReadKeepDataStarts(const std::string& settingsPath) {
  std::vector<uint32_t> starts;
  for (int n = 1;; ++n) {
    const std::string section = "KeepData_" + std::to_string(n);
    char start[kStartCapacity];
    if (platform::GetPrivateProfileString(section, "start", "", start, sizeof start, settingsPath) == 0) break;
    if (platform::GetPrivateProfileInt(section, "length", kMissing, settingsPath) != 0) break;
    HexText hex = ReadHexText(start);
    starts.push_back(hex.digits > kStartDigits ? kTooLongStart : hex.value);
  }
  return starts;
}

}  // namespace zarvex::app
