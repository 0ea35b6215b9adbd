// The station's settings: every key of "setting.ini" with its default, read once when the
// station starts and again on "Reload setting"; the menus write single keys back.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings/device_set.h"

namespace zarvex::app {

// The four strings a download can burn, in the order they are burned.
enum class StringKind { kManufacturer, kSerialDescriptor, kProduct, kModuleSerial };
inline constexpr std::array<StringKind, 4> kStringKinds = {StringKind::kManufacturer, StringKind::kSerialDescriptor,
                                                          StringKind::kProduct, StringKind::kModuleSerial};

// How a string's next value is made.
enum class StringRule { kHex = 0, kDecimal = 1, kRandom = 2, kShopFloor = 3 };

struct StringSettings {
  std::string file;  // the string file's name, in the program directory
  int burn = 0;
  int autoPlus = 0;
  StringRule rule = StringRule::kHex;
};

struct ToolSettings {
  // SETTING
  std::string bin = "sf.bin";
  int eraseSize = 1;  // 1: erase the image's size only; other: the whole flash
  int dump = 0, erase = 0, showString = 0, stressTest = 0, showSubVersion = 0, darkMode = 0;
  int log = 0, outputResult = 0;
  int rework = 0, downloadSnOnly = 0;  // both set reads as neither
  uint32_t sfType = 0;
  int findDeviceInSet = 0, autoDl = 0, autoExecute = 0, autoClose = 0;
  int enumDelay = 200;  // at least 100
  int keepAutoShading = 0, ict = 0, logLevel = 12, logToTemp = 0;
  // DEBUG, DBG, TEST
  int unlockSf = 0, freeExt = 0, freeSf = 0, sleepMsEnum = 0, burnExtSkipA5 = 0, noReEnum = 0, icType = 0;
  int whoAreYou = 0, dbgPrintD = 12, forceMcm = 0;
  // LOG
  int logError = 0, logDebug = 0, logInfo = 0, logHeader = 0;
  // STRING, indexed by StringKind
  std::array<StringSettings, 4> strings;
  int swapImIs = 0, snGlitch = 0;
  // STRESSTEST
  int stressDelay = 2000;
  // ShopFloor: the folders end with '/' once loaded
  int shopFloorEnable = 0;
  std::string sfIn, sfOut;
  int readTxtNameRule = 2;
  // DEVICE: read only when findDeviceInSet is 1
  std::vector<DeviceSetEntry> deviceSet;

  ToolSettings();

  StringSettings& String(StringKind kind) { return strings[static_cast<size_t>(kind)]; }
  const StringSettings& String(StringKind kind) const { return strings[static_cast<size_t>(kind)]; }
  bool EraseImageSizeOnly() const { return eraseSize == 1; }
  // The trace-log level mask of the LOG keys.
  int TraceLogMask() const;
};

// "setting.ini" in the program directory.
std::string SettingsPath();

// Reads every key; a missing file or key gives its default, out-of-range values are clamped.
ToolSettings LoadToolSettings(const std::string& path = SettingsPath());

// The keys the menus and controls write back as "0" or "1".
enum class SettingFlag {
  kStressTest, kDump, kErase, kShowString, kShowSubVersion, kDarkMode, kRework, kDownloadSnOnly, kEraseSize,
  kLogError, kLogDebug, kLogInfo, kFreeExt, kFreeSf
};

// Writes the key in place (every other line of the file stays) and into `settings`.
bool WriteSettingFlag(ToolSettings& settings, SettingFlag flag, bool on, const std::string& path = SettingsPath());

// Writes what the String Rule dialog owns: each kind's rule, burn and advance flags, and SwapIMIS.
bool WriteStringRuleSettings(const ToolSettings& settings, const std::string& path = SettingsPath());

// A file named by a setting: an absolute path stays as it is, a drive-rooted one moves under
// the native root, and any other is taken in the program directory.
std::string ProgramRelativePath(const std::string& value);

}  // namespace zarvex::app
