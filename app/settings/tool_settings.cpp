/*
 * Loads the station's settings file into a ToolSettings, using tables that pair each section and
 * key with a member pointer. It then works out the values that need more than a plain integer
 * read. It also writes chosen flags and the string-burn rules back to the file. The integer table
 * is applied first, so later steps such as the rework check and the enum-delay floor see the
 * file's values. WriteSettingFlag also updates the ToolSettings it is given, so the loaded object
 * matches what was written.
 */
#include "app/settings/tool_settings.h"

#include <algorithm>

#include "app/settings/hex_text.h"
#include "platform/os/paths.h"
#include "platform/os/profile.h"

namespace zarvex::app {
namespace {

struct IntKey {
  const char* section;
  const char* key;
  // A pointer to the int member, so one loop can read every key into its own field.
  int ToolSettings::*field;
};

// Every plain integer key; its default is the field's initial value.
constexpr IntKey kIntKeys[] = {
    {"SETTING", "EraseSize", &ToolSettings::eraseSize},
    {"SETTING", "Dump", &ToolSettings::dump},
    {"SETTING", "Erase", &ToolSettings::erase},
    {"SETTING", "ShowString", &ToolSettings::showString},
    {"SETTING", "StressTest", &ToolSettings::stressTest},
    {"SETTING", "ShowSubVersion", &ToolSettings::showSubVersion},
    {"SETTING", "DarkMode", &ToolSettings::darkMode},
    {"SETTING", "Log", &ToolSettings::log},
    {"SETTING", "OutputResult", &ToolSettings::outputResult},
    {"SETTING", "rework", &ToolSettings::rework},
    {"SETTING", "DownloadSNOnly", &ToolSettings::downloadSnOnly},
    {"SETTING", "FindDeviceInSet", &ToolSettings::findDeviceInSet},
    {"SETTING", "AutoDL", &ToolSettings::autoDl},
    {"SETTING", "AutoExecute", &ToolSettings::autoExecute},
    {"SETTING", "AutoClose", &ToolSettings::autoClose},
    {"SETTING", "EnumDelay", &ToolSettings::enumDelay},
    {"SETTING", "KeepAutoShading", &ToolSettings::keepAutoShading},
    {"SETTING", "ICT", &ToolSettings::ict},
    {"SETTING", "LogLevel", &ToolSettings::logLevel},
    {"SETTING", "LogToTemp", &ToolSettings::logToTemp},
    {"DEBUG", "unlocksf", &ToolSettings::unlockSf},
    {"DEBUG", "FreeExt", &ToolSettings::freeExt},
    {"DEBUG", "FreeSF", &ToolSettings::freeSf},
    {"DEBUG", "SleepMSEnum", &ToolSettings::sleepMsEnum},
    {"DEBUG", "BurnExtSkipA5", &ToolSettings::burnExtSkipA5},
    {"DEBUG", "NoReEnum", &ToolSettings::noReEnum},
    {"DEBUG", "ICType", &ToolSettings::icType},
    {"DEBUG", "whoareyou", &ToolSettings::whoAreYou},
    {"DBG", "Dbg_Print_d", &ToolSettings::dbgPrintD},
    {"TEST", "ForceMCM", &ToolSettings::forceMcm},
    {"LOG", "Error", &ToolSettings::logError},
    {"LOG", "Debug", &ToolSettings::logDebug},
    {"LOG", "Info", &ToolSettings::logInfo},
    {"LOG", "Header", &ToolSettings::logHeader},
    {"STRING", "SwapIMIS", &ToolSettings::swapImIs},
    {"STRING", "SNGlitch", &ToolSettings::snGlitch},
    {"STRESSTEST", "Delay", &ToolSettings::stressDelay},
    {"ShopFloor", "Enable", &ToolSettings::shopFloorEnable},
    {"ShopFloor", "ReadTxtNameRule", &ToolSettings::readTxtNameRule},
};

struct FlagKey {
  SettingFlag flag;
  const char* section;
  const char* key;
  int ToolSettings::*field;
};

// These are the only flags WriteSettingFlag can store. Each repeats the section and key of its
// kIntKeys entry, so a written value is read back into the same field.
constexpr FlagKey kFlagKeys[] = {
    {SettingFlag::kStressTest, "SETTING", "StressTest", &ToolSettings::stressTest},
    {SettingFlag::kDump, "SETTING", "Dump", &ToolSettings::dump},
    {SettingFlag::kErase, "SETTING", "Erase", &ToolSettings::erase},
    {SettingFlag::kShowString, "SETTING", "ShowString", &ToolSettings::showString},
    {SettingFlag::kShowSubVersion, "SETTING", "ShowSubVersion", &ToolSettings::showSubVersion},
    {SettingFlag::kDarkMode, "SETTING", "DarkMode", &ToolSettings::darkMode},
    {SettingFlag::kRework, "SETTING", "rework", &ToolSettings::rework},
    {SettingFlag::kDownloadSnOnly, "SETTING", "DownloadSNOnly", &ToolSettings::downloadSnOnly},
    {SettingFlag::kEraseSize, "SETTING", "EraseSize", &ToolSettings::eraseSize},
    {SettingFlag::kLogError, "LOG", "Error", &ToolSettings::logError},
    {SettingFlag::kLogDebug, "LOG", "Debug", &ToolSettings::logDebug},
    {SettingFlag::kLogInfo, "LOG", "Info", &ToolSettings::logInfo},
    {SettingFlag::kFreeExt, "DEBUG", "FreeExt", &ToolSettings::freeExt},
    {SettingFlag::kFreeSf, "DEBUG", "FreeSF", &ToolSettings::freeSf},
};

// Key prefix and file key of each string kind, in StringKind order.
struct StringKeys {
  const char* prefix;
  const char* fileKey;
  const char* defaultFile;
};
// This table is indexed by each string's position in ToolSettings::strings, so both must list the
// kinds in the same order. The prefix builds keys such as "iMBurn" and "SNBurnRuleType".
constexpr StringKeys kStringKeys[] = {
    {"iM", "iMFile", "iManufacturer.txt"},
    {"iS", "iSFile", "iSerialNumber.txt"},
    {"iP", "iPFile", "iProduct.txt"},
    {"SN", "SNFile", "SerialNumber.txt"},
};

// Any non-zero value is written as "1".
std::string Flag(int value) { return value ? "1" : "0"; }

// A folder value as the shop-floor exchange uses it: native form, ending with '/'.
std::string Folder(const std::string& value) {
  std::string folder = platform::NativePath(value);
  // An empty result becomes "/".
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

StringRule RuleFrom(int value) {
  // Values outside 0..3 fall back to kHex instead of producing an unnamed enumerator.
  return value >= 0 && value <= 3 ? static_cast<StringRule>(value) : StringRule::kHex;
}

// SFType is read into a five-character buffer: at most four characters count.
constexpr size_t kSfTypeCapacity = 5;

}  // namespace

ToolSettings::ToolSettings() {
  // strings gets its default file names in kStringKeys order. The folders go through Folder, as
  // LoadToolSettings does with the same defaults.
  for (size_t i = 0; i < strings.size(); ++i) strings[i].file = kStringKeys[i].defaultFile;
  sfIn = Folder("C:\\EMES");
  sfOut = Folder("C:\\EMES_Return");
}

int ToolSettings::TraceLogMask() const {
  // Only a value of exactly 1 sets a bit. Error 1 and Info 1, with the rest 0, give 8 + 1 = 9;
  // Error 2 adds nothing.
  return (logError == 1 ? 8 : 0) + (logDebug == 1 ? 4 : 0) + (logInfo == 1 ? 1 : 0) + (logHeader == 1 ? 16 : 0);
}

std::string SettingsPath() { return platform::ProgramDirectory() + "/setting.ini"; }

std::string ProgramRelativePath(const std::string& value) {
  std::string path = platform::NativePath(value);
  // A path that starts with '/' after NativePath is kept as is. Anything else, including an empty
  // value, goes under the program directory.
  if (!path.empty() && path.front() == '/') return path;
  return platform::ProgramDirectory() + "/" + path;
}

ToolSettings LoadToolSettings(const std::string& path) {
  ToolSettings s;
  // Each read passes the field's current value as its default, so a missing key keeps the
  // ToolSettings initial value.
  for (const auto& k : kIntKeys) s.*k.field = platform::GetPrivateProfileInt(k.section, k.key, s.*k.field, path);
  auto text = [&](const char* section, const char* key, const std::string& fallback) {
    return platform::GetPrivateProfileString(section, key, fallback, path);
  };

  s.bin = text("SETTING", "bin", s.bin);
  char sfType[kSfTypeCapacity];
  platform::GetPrivateProfileString("SETTING", "SFType", "0", sfType, sizeof sfType, path);
  // Only four characters reach ReadHexText, so "0x1234" reads as 0x12.
  s.sfType = ReadHexText(sfType).value;
  // Rework and serial-only download exclude each other: when both are set, both are turned off and
  // neither wins.
  if (s.rework != 0 && s.downloadSnOnly != 0) s.rework = s.downloadSnOnly = 0;
  // Values below 100, including zero and negatives, become 100.
  s.enumDelay = std::max(s.enumDelay, 100);

  for (size_t i = 0; i < s.strings.size(); ++i) {
    const std::string prefix = kStringKeys[i].prefix;
    StringSettings& str = s.strings[i];
    str.file = text("STRING", kStringKeys[i].fileKey, str.file);
    // Burn, AutoPlus and the rule default to 0 here, not to the field's initial value.
    str.burn = platform::GetPrivateProfileInt("STRING", prefix + "Burn", 0, path);
    str.autoPlus = platform::GetPrivateProfileInt("STRING", prefix + "AutoPlus", 0, path);
    str.rule = RuleFrom(platform::GetPrivateProfileInt("STRING", prefix + "BurnRuleType", 0, path));
  }

  // These are read after the constructor has set the same defaults, so a missing key gives the
  // same folders.
  s.sfIn = Folder(text("ShopFloor", "SF_IN", "C:\\EMES"));
  s.sfOut = Folder(text("ShopFloor", "SF_OUT", "C:\\EMES_Return"));

  if (s.findDeviceInSet == 1) {
    int count = platform::GetPrivateProfileInt("DEVICE", "DeviceSetCount", 0, path);
    // A DEVICE count of 0, whether missing or written as 0, falls back to the SETTING section's
    // count.
    if (count == 0) count = platform::GetPrivateProfileInt("SETTING", "DeviceSetCount", 0, path);
    // The set is read only when FindDeviceInSet is exactly 1; otherwise deviceSet keeps its
    // initial value.
    s.deviceSet = ReadDeviceSet(path, count);
  }
  return s;
}

bool WriteSettingFlag(ToolSettings& settings, SettingFlag flag, bool on, const std::string& path) {
  for (const auto& k : kFlagKeys) {
    if (k.flag != flag) continue;
    // The field changes before the write and stays changed if the write fails. A flag with no
    // table entry changes nothing and returns false.
    settings.*k.field = on ? 1 : 0;
    return platform::WritePrivateProfileString(k.section, k.key, Flag(on), path);
  }
  return false;
}

bool WriteStringRuleSettings(const ToolSettings& settings, const std::string& path) {
  bool ok = true;
  // Every key is written even after a failure. The result is false if any of the writes failed.
  for (size_t i = 0; i < settings.strings.size(); ++i) {
    const std::string prefix = kStringKeys[i].prefix;
    const StringSettings& str = settings.strings[i];
    ok &= platform::WritePrivateProfileString("STRING", prefix + "BurnRuleType",
                                              std::to_string(static_cast<int>(str.rule)), path);
    ok &= platform::WritePrivateProfileString("STRING", prefix + "Burn", Flag(str.burn), path);
    ok &= platform::WritePrivateProfileString("STRING", prefix + "AutoPlus", Flag(str.autoPlus), path);
  }
  ok &= platform::WritePrivateProfileString("STRING", "SwapIMIS", Flag(settings.swapImIs), path);
  return ok;
}

}  // namespace zarvex::app
