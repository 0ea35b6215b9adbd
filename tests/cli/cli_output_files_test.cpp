// zarvex-cli's written files: a file that does not reach its end (a full disk) is a failure,
// even when it is small enough to sit in a buffer until the file is closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "cli/cli_run.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

int Cli(const testing::ScratchDir& dir, const std::string& args, std::string* err = nullptr) {
  const std::string command = std::string(ZARVEX_CLI) + " " + args + " >" + dir.File("out") + " 2>" + dir.File("err");
  const int raw = std::system(command.c_str());
  if (err) *err = dir.Read("err");
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(CliOutputFiles, AFullDiskFailsTheCommand) {
  struct stat device {};
  if (::stat("/dev/full", &device) != 0 || !S_ISCHR(device.st_mode)) GTEST_SKIP() << "no /dev/full";
  testing::ScratchDir dir;
  const std::string image = dir.Write("small.bin", std::string(64, '\x12'));
  ASSERT_EQ(Cli(dir, "image seal " + image + " " + dir.File("sealed.bin")), 0);
  const std::string part = dir.Write("part.ini", test::kFlashDescription);

  for (const std::string& args : {"image seal " + image + " /dev/full", "image open " + dir.File("sealed.bin") + " /dev/full",
                                  "flash seal " + part + " /dev/full"}) {
    std::string err;
    EXPECT_NE(Cli(dir, args, &err), 0) << args;
    EXPECT_NE(err.find("/dev/full"), std::string::npos) << args << ": " << err;
    EXPECT_EQ(dir.Read("out"), "") << args;
  }
}

}  // namespace
}  // namespace zarvex
