#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zarvex::cli {
namespace {

bool Problem(const std::string& path, int error, FileProblem* problem) {
  *problem = {path, error, path + ": " + std::strerror(error)};
  return false;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Problem(path, errno, problem);
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return Problem(path, error, problem);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return Problem(path, errno, problem);
  return true;
}

bool ReplaceOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem) {
  std::string name = path + ".partial-XXXXXX";
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return Problem(path, errno, problem);
  ::close(fd);
  name = temporary.data();
  FileProblem written;
  if (!WriteOutputFile(name, data, size, &written)) {
    ::unlink(name.c_str());
    return Problem(path, written.error, problem);
  }
  if (::rename(name.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(name.c_str());
    return Problem(path, error, problem);
  }
  return true;
}

}  // namespace zarvex::cli
