// Where the program keeps its files.
#pragma once
#include <string>

namespace zarvex::platform {

// The executable's folder, or ZARVEX_HOME when set; without a trailing '/'.
std::string ProgramDirectory();
// The folder the running executable lies in, whatever ZARVEX_HOME says; without a trailing '/'.
// Programs installed beside the station are found here.
std::string ExecutableDirectory();
// Overrides the program directory for this process (tests); empty restores the default.
void SetProgramDirectory(const std::string& dir);
// $TMPDIR or /tmp, with a trailing '/' as the system's temporary path has.
std::string TempDirectory();

// Maps a path as the settings file writes it to ours: backslashes become '/', and a
// drive-rooted path ("C:\EMES") moves under /var/lib/zarvex ("/var/lib/zarvex/EMES").
std::string NativePath(const std::string& text);

}  // namespace zarvex::platform
