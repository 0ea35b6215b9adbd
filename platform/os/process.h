// Starting other programs: never through a shell, never waiting unless asked.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace zarvex::platform {

struct ProcessStart {
  std::string program;            // a path; the PATH is not searched
  std::vector<std::string> args;  // after the program's name
  int input = -1;                 // becomes the standard input; -1: /dev/null
  bool quiet = false;             // standard output and error to /dev/null instead of this process's
  bool ownSession = false;        // a session of its own: the terminal's signals do not reach it
};

// The started process's id, or -1 with errno set when it could not be started.
pid_t StartProcess(const ProcessStart& start);

// Collects the process's exit on a thread of its own, so a started program that nobody waits
// for leaves no zombie behind.
void ReapWhenDone(pid_t pid);

// Waits for the process; its exit status, or -1 when it did not exit normally.
int WaitForExit(pid_t pid);

// The first executable file of that name in the directories of $PATH; empty when none.
std::string FindOnPath(const std::string& name);

}  // namespace zarvex::platform
