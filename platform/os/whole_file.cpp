/*
 * Reads a regular file whole into memory under a byte bound, and reports each refusal or failure
 * as an outcome, with the system's error number and words when a call failed. The size from fstat
 * is checked before reading, and the count of bytes read is checked again after, so a file that
 * grows past the bound while it is read is still refused.
 */
#include "platform/os/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarvex::platform {
namespace {

// errorNumber stays 0 for refusals that no system call reported, such as a file that is not
// regular or is too large.
WholeFile Failed(WholeFile::Outcome outcome, const std::string& what, int errorNumber = 0) {
  WholeFile f;
  f.outcome = outcome;
  f.errorNumber = errorNumber;
  f.reason = what;
  return f;
}

// Whole mebibytes read as MiB, anything else as bytes: 16777216 gives "16 MiB", 1000 gives "1000
// bytes".
std::string SizeText(uint64_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB" : std::to_string(bytes) + " bytes";
}

// Closes the descriptor on every return of ReadWholeFile; copying is deleted so that it is closed
// once.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

WholeFile ReadWholeFile(const std::string& path, uint64_t limit) {
  // Non-blocking, so that opening a pipe with no writer returns at once; the mode is checked
  // on the open descriptor, so nothing can be swapped in between the check and the read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    const int e = errno;
    return Failed(e == ENOENT ? WholeFile::Outcome::kMissing : WholeFile::Outcome::kCannotOpen,
                  std::strerror(e), e);
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) {
    const int e = errno;
    return Failed(WholeFile::Outcome::kCannotOpen, std::strerror(e), e);
  }
  if (S_ISDIR(st.st_mode)) return Failed(WholeFile::Outcome::kNotRegular, std::strerror(EISDIR), EISDIR);
  if (!S_ISREG(st.st_mode)) return Failed(WholeFile::Outcome::kNotRegular, "not a regular file");
  const std::string tooLarge = "larger than " + SizeText(limit);
  if (static_cast<uint64_t>(st.st_size) > limit) return Failed(WholeFile::Outcome::kTooLarge, tooLarge);

  WholeFile f;
  f.bytes.resize(static_cast<size_t>(st.st_size) + 1);  // one more byte shows growth
  size_t done = 0;
  for (;;) {
    // With limit 100 and a 100-byte file the buffer holds 101 bytes; if the file grew and a read
    // fills all 101, done exceeds the limit and the file is refused.
    if (done == f.bytes.size()) {
      if (done > limit) return Failed(WholeFile::Outcome::kTooLarge, tooLarge);
      f.bytes.resize(std::min<uint64_t>(limit + 1, done * 2 + 4096));
    }
    const ssize_t n = ::read(fd.get(), f.bytes.data() + done, f.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      return Failed(WholeFile::Outcome::kCannotRead, std::strerror(e), e);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > limit) return Failed(WholeFile::Outcome::kTooLarge, tooLarge);
  f.bytes.resize(done);
  f.outcome = WholeFile::Outcome::kRead;
  return f;
}

}  // namespace zarvex::platform
