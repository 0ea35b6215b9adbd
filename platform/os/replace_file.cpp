#include "platform/os/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace zarvex::platform {
namespace {

// A scratch name beside the target that no other writer of this or another process uses.
std::string ScratchName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

int WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int ReplaceFile(const std::string& path, const void* data, size_t size, unsigned mode) {
  std::string scratch;
  int fd = -1;
  // O_EXCL: never write through a file or link someone else put at the scratch name.
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    scratch = ScratchName(path);
    fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int error = WriteAll(fd, data, size);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(scratch.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) std::remove(scratch.c_str());
  return error;
}

}  // namespace zarvex::platform
