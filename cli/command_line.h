// zarvex-cli's whole command line as one call, so that a program can run it over the kernel it
// chooses: zarvex-cli itself over the running system's, a test program over a stand-in.
#pragma once

namespace zarvex::platform::linux_backend {
class Kernel;
}

namespace zarvex::cli {

// Parses argv, runs the command and answers the exit status. Cameras without a bench are
// reached through `kernel`.
int RunCommandLine(int argc, char** argv, platform::linux_backend::Kernel& kernel);

}  // namespace zarvex::cli
