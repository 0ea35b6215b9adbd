// Writing a file so that readers see either its old contents or the new ones whole: the bytes
// go to a fresh file beside it, reach the disk, and are renamed over it. A crash or a full
// disk on the way leaves the old file as it was.
#pragma once
#include <cstddef>
#include <string>

namespace zarvex::platform {

// 0, or the system's error number of the step that failed (the scratch file is removed).
// mode is the new file's permission bits before the process's umask.
int ReplaceFile(const std::string& path, const void* data, size_t size, unsigned mode = 0666);

}  // namespace zarvex::platform
