// The keys of the start-up check for a newer station, which a line may keep in a file of its
// own name beside the program instead of setting.ini.
#pragma once
#include <string>

namespace zarvex::app {

struct UpdateSettings {
  int checkToolUpdate = 0;
  int silentCheck = 1;
  int keepUpdaterFiles = 1;  // 0: the updater's files are deleted after it starts
  int overwrite = 1;
  std::string server = "https://update.zarvex.invalid/getDownLoadUrl3.asp";
};

// The first of "setting.ini", "riruduz.ini", "vurori.ini", "zarizo.ini", "reroz.ini" and
// "dazevez.ini" that exists in the program directory; empty when none does.
std::string FindUpdateSettingsFile();

// The Update section of that file; the defaults when there is none.
UpdateSettings LoadUpdateSettings();
// The Update section of that one file (the menu's check reads setting.ini); the defaults when the
// path is empty or the file is missing.
UpdateSettings LoadUpdateSettingsFrom(const std::string& path);

}  // namespace zarvex::app
