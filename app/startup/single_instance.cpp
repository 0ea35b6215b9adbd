#include "app/startup/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/paths.h"

namespace zarvex::app {
namespace {

constexpr char kCloseRequest[] = "close\n";
constexpr uint32_t kWaitStepMs = 100;

std::string DefaultRuntimeDirectory() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return dir;
  std::string tmp = platform::TempDirectory();
  return tmp.substr(0, tmp.size() - 1);
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

SingleInstance::SingleInstance(Options options) : options_(std::move(options)) {
  if (options_.runtimeDirectory.empty()) options_.runtimeDirectory = DefaultRuntimeDirectory();
}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    ::unlink(SocketPath().c_str());
    ::close(listenFd_);
  }
  if (lockFd_ >= 0) ::close(lockFd_);  // closing drops the lock
}

// Named per user: in a shared temporary directory each account has its own station.
std::string SingleInstance::LockPath() const {
  return options_.runtimeDirectory + "/zarvex-" + std::to_string(::getuid()) + ".lock";
}

std::string SingleInstance::SocketPath() const {
  return options_.runtimeDirectory + "/zarvex-" + std::to_string(::getuid()) + ".sock";
}

bool SingleInstance::TryLock() {
  if (lockFd_ < 0) lockFd_ = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock that cannot be opened counts as no other instance, so the station still starts.
  if (lockFd_ < 0) return true;
  return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

void SingleInstance::Listen() {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(), address)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Only the lock holder binds, so a socket file left here is a crashed holder's.
  ::unlink(address.sun_path);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    return;
  }
  listenFd_ = fd;
}

void SingleInstance::AskHolderToClose() const {
  sockaddr_un address;
  if (!SocketAddress(SocketPath(), address)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
    (void)!::send(fd, kCloseRequest, sizeof kCloseRequest - 1, MSG_NOSIGNAL);
  ::close(fd);
}

SingleInstance::Outcome SingleInstance::Acquire() {
  while (!TryLock()) {
    if (options_.keepBoth && options_.keepBoth()) {
      ::close(lockFd_);
      lockFd_ = -1;
      return Outcome::kAlongside;
    }
    AskHolderToClose();
    platform::Sleep(kWaitStepMs);
  }
  Listen();
  return Outcome::kSole;
}

bool SingleInstance::CloseRequested() {
  if (listenFd_ < 0) return false;
  bool requested = false;
  for (int fd; (fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    char buf[sizeof kCloseRequest] = {};
    // The newcomer writes before it closes; a connection without the request asks nothing.
    ssize_t n = ::recv(fd, buf, sizeof buf - 1, MSG_DONTWAIT);
    requested |= n == static_cast<ssize_t>(sizeof kCloseRequest - 1) && std::memcmp(buf, kCloseRequest, sizeof kCloseRequest - 1) == 0;
    ::close(fd);
  }
  return requested;
}

}  // namespace zarvex::app
