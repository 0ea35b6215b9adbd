/*
 * Writes the commands' output files either in place (create or truncate, then write until every
 * byte is out) or through the platform's replace; in both paths a system error number becomes a
 * FileProblem that names the path.
 */
#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/replace_file.h"

namespace zarvex::cli {
namespace {

bool Problem(const std::string& path, int error, FileProblem* problem) {
  *problem = {path, error, path + ": " + std::strerror(error)};
  return false;
}

}  // namespace

bool WriteOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem) {
  // Mode 0666 is narrowed by the process umask; O_TRUNC drops whatever the file held before.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Problem(path, errno, problem);
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    // An interrupted write is retried. A write that returns zero would otherwise loop forever, so
    // it is reported as ENOSPC.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return Problem(path, error, problem);
    }
    done += static_cast<size_t>(n);
  }
  // Close is checked because a delayed write error can show only here.
  if (::close(fd) != 0) return Problem(path, errno, problem);
  return true;
}

bool ReplaceOutputFile(const std::string& path, const void* data, size_t size, FileProblem* problem) {
  const int error = platform::ReplaceFile(path, data, size);
  // Problem always answers false, so this is true only when the replace returned 0.
  return error == 0 || Problem(path, error, problem);
}

}  // namespace zarvex::cli
