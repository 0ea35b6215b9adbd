// zarvex-cli over the kernel stand-in, for the tests: "zarvex-cli-on-fake-kernel BENCH ARGS..."
// builds the stand-in's sysfs tree and /dev folder from BENCH (in BENCH's folder, under
// "kernel") and runs "zarvex-cli ARGS..." with the system's cameras reached through it, so that
// the commands talk to the bench's cameras over the Linux backend. The flash files are written
// back when it ends. A --bench or ZARVEX_BENCH among ARGS still selects the bench backend.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "support/fake_kernel/fake_kernel.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BENCH [zarvex-cli arguments]\n", argv[0]);
    return 2;
  }
  std::string error;
  const std::filesystem::path bench = argv[1];
  std::error_code ignored;
  std::filesystem::remove_all(bench.parent_path() / "kernel", ignored);  // a tree of an earlier run
  auto kernel = zarvex::test::FakeKernel::Open(bench.string(), bench.parent_path() / "kernel", &error);
  if (!kernel) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 2;
  }
  std::vector<char*> args{argv[0]};
  args.insert(args.end(), argv + 2, argv + argc);
  const int exitStatus = zarvex::cli::RunCommandLine(static_cast<int>(args.size()), args.data(), *kernel);
  if (!kernel->Bench().Flush(&error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 2;
  }
  return exitStatus;
}
