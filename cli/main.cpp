// zarvex-cli: the command line over the running system's kernel.
#include "backends/linux/kernel.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
  return zarvex::cli::RunCommandLine(argc, argv, zarvex::platform::linux_backend::SystemKernel());
}
