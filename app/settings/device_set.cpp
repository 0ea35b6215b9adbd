/*
 * Reads the DEVICE section's numbered entries into a list and finds the first entry whose vendor,
 * product and bcdDevice fit a camera. Matching follows list order, so an earlier, broader entry
 * hides the later ones it covers.
 */
#include "app/settings/device_set.h"

#include <algorithm>

#include "app/settings/hex_text.h"
#include "platform/os/profile.h"

namespace zarvex::app {
namespace {

std::string Key(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

std::vector<DeviceSetEntry> ReadDeviceSet(const std::string& settingsPath, int count) {
  std::vector<DeviceSetEntry> set;
  // A negative count reads nothing, and a count above 200 reads only 200 entries.
  const int n = std::clamp(count, 0, kDeviceSetCapacity);
  for (int i = 1; i <= n; ++i) {
    auto text = [&](const char* prefix, const char* fallback) {
      return platform::GetPrivateProfileString("DEVICE", Key(prefix, i), fallback, settingsPath);
    };
    DeviceSetEntry entry;
    entry.vendorId = ReadHexText(text("VID_", "0000")).value;
    entry.productId = ReadHexText(text("PID_", "0000")).value;
    // Only the BCD text may hold '#'. Its value is cut to 16 bits.
    HexText bcd = ReadHexText(text("BCD_", "0000"), true);
    entry.bcdDevice = static_cast<uint16_t>(bcd.value);
    entry.bcdWildcards = bcd.wildcards;
    entry.image = text("BIN_", "");
    set.push_back(std::move(entry));
  }
  return set;
}

bool Matches(const DeviceSetEntry& entry, uint16_t vendorId, uint16_t productId, uint16_t bcdDevice) {
  if (entry.vendorId != vendorId || entry.productId != productId) return false;
  if (entry.bcdWildcards == 0) return entry.bcdDevice == 0 || entry.bcdDevice == bcdDevice;
  // A wildcard's mask bit is the low bit of its digit: widen it to the whole digit.
  const uint16_t anyDigit = static_cast<uint16_t>(entry.bcdWildcards * 0xF);
  // For example, BCD_1=1#00 gives bcdDevice 0x1F00, wildcards 0x0100 and anyDigit 0x0F00. A camera
  // with 0x1200 ORs to 0x1F00 and matches; one with 0x2200 gives 0x2F00 and does not.
  return static_cast<uint16_t>(bcdDevice | anyDigit) == entry.bcdDevice;
}

const DeviceSetEntry* FindInDeviceSet(const std::vector<DeviceSetEntry>& set, uint16_t vendorId,
                                      uint16_t productId, uint16_t bcdDevice) {
  for (const auto& entry : set)
    if (Matches(entry, vendorId, productId, bcdDevice)) return &entry;
  return nullptr;
}

}  // namespace zarvex::app
