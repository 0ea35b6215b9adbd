/*
 * Reads integer keys from setting.ini in the program directory on every call, so an edited file
 * counts at the next read.
 */
#include "camera/base/library_settings.h"

#include "platform/os/paths.h"
#include "platform/os/profile.h"

namespace zarvex {

std::string LibrarySettingFile() { return platform::ProgramDirectory() + "/setting.ini"; }

int LibrarySetting(const char* section, const char* key) {
  return platform::GetPrivateProfileInt(section, key, 0, LibrarySettingFile());
}

}  // namespace zarvex
