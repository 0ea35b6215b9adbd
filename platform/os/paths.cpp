/*
 * Resolves the program, executable and temporary folders and maps settings-file paths onto this
 * file system. The program folder is chosen in this order: a test override, then ZARVEX_HOME, then
 * the running executable's folder.
 */
#include "platform/os/paths.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace zarvex::platform {
namespace {

std::mutex g_mutex;
std::string g_override;

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::string ExecutableDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  // An executable directly under "/" has its slash at 0 and gets "/" rather than an empty string.
  return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ProgramDirectory() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_override.empty()) return g_override;
  }
  if (const char* home = std::getenv("ZARVEX_HOME"); home && *home) return WithoutTrailingSlash(home);
  return ExecutableDirectory();
}

void SetProgramDirectory(const std::string& dir) {
  std::lock_guard lock(g_mutex);
  g_override = dir.empty() ? dir : WithoutTrailingSlash(dir);
}

std::string TempDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp && *tmp) ? tmp : "/tmp";
  // dir is never empty here, being either a non-empty TMPDIR or "/tmp", so back() is valid.
  if (dir.back() != '/') dir.push_back('/');
  return dir;
}

std::string NativePath(const std::string& text) {
  std::string path = text;
  for (char& c : path)
    if (c == '\\') c = '/';
  // Example: "C:\EMES\log" becomes "C:/EMES/log", then rest "EMES/log" and finally
  // "/var/lib/zarvex/EMES/log"; "D:" alone gives "/var/lib/zarvex". Every drive letter maps to the
  // same root.
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    std::string rest = path.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
    path = "/var/lib/zarvex" + (rest.empty() ? std::string() : "/" + rest);
  }
  return path;
}

}  // namespace zarvex::platform
