// One station at a time: a lock file in the runtime directory, and a local socket on which the
// holder hears a newcomer's request to close. A newcomer asks and waits until the lock is free,
// unless the operator holds Shift (then both run). Headless runs wait on the same lock, so two
// line scripts never drive one camera at once; they do not close for a newcomer, since an
// unattended operation must finish.
#pragma once
#include <functional>
#include <string>

namespace zarvex::app {

class SingleInstance {
 public:
  struct Options {
    std::string runtimeDirectory;          // empty: $XDG_RUNTIME_DIR, else the temporary directory
    std::function<bool()> keepBoth;        // Shift held; empty: never (headless)
  };

  enum class Outcome { kSole, kAlongside };

  explicit SingleInstance(Options options);
  ~SingleInstance();  // releases the lock and the socket
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock, asking the holder to close every 100 ms (platform clock) while it waits.
  // kAlongside when the operator chose to keep both; the lock is then not held.
  Outcome Acquire();

  // The holder's side, polled by the window: whether a newcomer has asked it to close since the
  // last call. Never blocks.
  bool CloseRequested();

  // The client's side: asks the holder, if one listens, to close; never waits for it. A newcomer
  // asks this way while it waits, and so does the updater once a newer station is ready.
  void AskHolderToClose() const;

  std::string LockPath() const;
  std::string SocketPath() const;

 private:
  bool TryLock();
  void Listen();

  Options options_;
  int lockFd_ = -1;
  int listenFd_ = -1;
};

}  // namespace zarvex::app
