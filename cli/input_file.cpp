#include "cli/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarvex::cli {
namespace {

bool SystemProblem(const std::string& path, int error, FileProblem* problem) {
  *problem = {path, error, path + ": " + std::strerror(error)};
  return false;
}

bool Refusal(const std::string& path, const std::string& why, FileProblem* problem) {
  *problem = {path, 0, path + ": " + why};
  return false;
}

// Checks the file that is open as `fd`, so that what is read is what was checked.
bool CheckOpenFile(int fd, const std::string& path, size_t limit, size_t* size, FileProblem* problem) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return SystemProblem(path, errno, problem);
  if (S_ISDIR(info.st_mode)) return SystemProblem(path, EISDIR, problem);
  if (!S_ISREG(info.st_mode)) return Refusal(path, "not a regular file", problem);
  if (static_cast<unsigned long long>(info.st_size) > limit) {
    return Refusal(path, "larger than " + std::to_string(limit) + " bytes, refused", problem);
  }
  *size = static_cast<size_t>(info.st_size);
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool CheckInputFile(const std::string& path, size_t limit, FileProblem* problem) {
  FileDescriptor fd(path);  // non-blocking: opening a FIFO must not wait for a writer
  if (fd.get() < 0) return SystemProblem(path, errno, problem);
  size_t size = 0;
  return CheckOpenFile(fd.get(), path, limit, &size, problem);
}

bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, FileProblem* problem) {
  FileDescriptor fd(path);
  if (fd.get() < 0) return SystemProblem(path, errno, problem);
  size_t size = 0;
  if (!CheckOpenFile(fd.get(), path, limit, &size, problem)) return false;
  bytes->resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd.get(), bytes->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemProblem(path, errno, problem);
    if (n == 0) break;  // the file shrank meanwhile: keep what is there
    done += static_cast<size_t>(n);
  }
  bytes->resize(done);
  return true;
}

}  // namespace zarvex::cli
