/*
 * Starts programs with posix_spawn, with no shell and no PATH search, after SpawnSetup has built
 * the descriptor redirections and session flag; a failed start answers -1 with errno set. A
 * started child is collected either by WaitForExit or, in the background, by ReapWhenDone.
 * FindOnPath resolves a bare name to the path that StartProcess needs.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace zarvex::platform {
namespace {

// posix_spawn's state, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    // The attribute init runs even when the first init failed; ok_ stays true only when both
    // succeeded.
    ok_ = ::posix_spawnattr_init(&attributes_) == 0 && ok_;
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Standard input is always redirected, to the given descriptor or to /dev/null, so the child
  // never reads this process's input; output and error are redirected only when quiet. Once ok_ is
  // false, the && skips every later action.
  bool Prepare(const ProcessStart& start) {
    if (!ok_) return false;
    if (start.input >= 0) {
      ok_ = ::posix_spawn_file_actions_adddup2(&actions_, start.input, STDIN_FILENO) == 0;
    } else {
      ok_ = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    }
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
      if (start.quiet) ok_ = ok_ && ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_WRONLY, 0) == 0;
    }
    // The child leads a new session without a controlling terminal, so terminal signals sent to
    // this process do not reach it.
    if (start.ownSession) ok_ = ok_ && ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID) == 0;
    return ok_;
  }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool ok_ = false;
};

}  // namespace

pid_t StartProcess(const ProcessStart& start) {
  SpawnSetup setup;
  if (!setup.Prepare(start)) {
    // Every setup failure is reported as ENOMEM, whatever the failing call answered.
    errno = ENOMEM;
    return -1;
  }
  std::vector<char*> argv;
  // argv[0] is the program path itself. The const_casts only fit posix_spawn's signature, and the
  // strings stay alive for the call because start outlives it.
  argv.push_back(const_cast<char*>(start.program.c_str()));
  for (const std::string& arg : start.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence the copy below.
  const int error = ::posix_spawn(&pid, start.program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

void ReapWhenDone(pid_t pid) {
  // Only a positive pid is waited on, since waitpid with 0 or -1 would collect any child of this
  // process.
  if (pid > 0) std::thread([pid] { WaitForExit(pid); }).detach();
}

int WaitForExit(pid_t pid) {
  int status = 0;
  pid_t got;
  // Retries after a signal interrupt; any other failure, such as a child that was already
  // collected, ends in -1.
  while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // A child killed by a signal also gives -1, the same answer as a failed wait.
  return got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // A name containing '/' is already a path and is not looked up.
  if (!path || name.empty() || name.find('/') != std::string::npos) return "";
  const std::string dirs = path;
  // The <= also visits the part after the last colon: "/usr/bin::/bin" tries "/usr/bin", skips the
  // empty entry, then tries "/bin".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry means the current directory; a program is never taken from there.
    if (end > start) {
      const std::string candidate = dirs.substr(start, end - start) + "/" + name;
      struct stat st {};
      // The candidate must be a regular file that this process may execute, so directories with
      // the execute bit are passed over.
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace zarvex::platform
