/*
 * Locates the first of a fixed list of ini files beside the program and reads its Update section
 * into UpdateSettings, each key falling back to the struct's default. LoadUpdateSettings chains
 * the two steps, while LoadUpdateSettingsFrom reads one given file.
 */
#include "app/settings/update_settings.h"

#include <unistd.h>

#include "platform/os/paths.h"
#include "platform/os/profile.h"

namespace zarvex::app {

std::string FindUpdateSettingsFile() {
  // The names are tried in order, so setting.ini wins when several of them exist.
  for (const char* name : {"setting.ini", "riruduz.ini", "vurori.ini", "zarizo.ini", "reroz.ini", "dazevez.ini"}) {
    std::string path = platform::ProgramDirectory() + "/" + name;
    if (::access(path.c_str(), F_OK) == 0) return path;
  }
  return "";
}

UpdateSettings LoadUpdateSettings() { return LoadUpdateSettingsFrom(FindUpdateSettingsFile()); }

UpdateSettings LoadUpdateSettingsFrom(const std::string& path) {
  UpdateSettings u;
  if (path.empty()) return u;
  u.checkToolUpdate = platform::GetPrivateProfileInt("Update", "CheckToolUpdate", u.checkToolUpdate, path);
  u.silentCheck = platform::GetPrivateProfileInt("Update", "SilentCheck", u.silentCheck, path);
  u.keepUpdaterFiles = platform::GetPrivateProfileInt("Update", "KeepGup", u.keepUpdaterFiles, path);
  u.overwrite = platform::GetPrivateProfileInt("Update", "Overwrite", u.overwrite, path);
  u.server = platform::GetPrivateProfileString("Update", "Server", u.server, path);
  return u;
}

}  // namespace zarvex::app
