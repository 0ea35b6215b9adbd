// The library's own reads of "setting.ini" in the program directory, at the moment of use.
#pragma once
#include <string>

namespace zarvex {

std::string LibrarySettingFile();
// The integer value of a key; 0 when the file, section or key is missing.
int LibrarySetting(const char* section, const char* key);

}  // namespace zarvex
