/*
 * Puts bytes on disk through POSIX calls. ReplaceFile goes through a mkstemp temporary, a full
 * write, fsync, close and rename. AppendToFile opens the file with O_APPEND on every call.
 * WriteAll loops until every byte is written or a write returns an error.
 */
#include "app/reporting/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace zarvex::app {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A short write continues from where it stopped; any error, including an interrupted call,
    // returns false.
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // The replacement keeps the mode of the file it replaces; a new file is readable by all,
  // since line systems under other accounts read results.
  struct stat old {};
  ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // Close runs even after a failed write, and both results must succeed.
  ok = ::close(fd) == 0 && ok;
  if (ok && std::rename(name.data(), path.c_str()) == 0) return true;
  ::unlink(name.data());
  return false;
}

bool AppendToFile(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  return ::close(fd) == 0 && ok;
}

std::string TextModeBytes(const std::string& text) {
  std::string out;
  // The reserve assumes about one line feed per eight characters.
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace zarvex::app
