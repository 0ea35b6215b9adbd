// Runs zarvex-cli as a line script does: a command line, its standard output and error, and
// its exit status.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "sim/scratch.h"
#include "support/scratch_dir.h"

namespace zarvex::test {

struct CliRun {
  int exit = -1;
  std::string out, err;
};

inline CliRun RunProgram(const std::string& program, const std::string& args) {
  testing::ScratchDir dir;
  const std::string command = program + " " + args + " >" + dir.File("out") + " 2>" + dir.File("err");
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read("out"), dir.Read("err")};
}

inline CliRun RunCli(const std::string& args) { return RunProgram(ZARVEX_CLI, args); }

// Each test gets its own scratch copy of the demo bench in bench_.
class DemoBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    bench_ = sim::CopyBenchToScratch(ZARVEX_DEMO_BENCH, &error);
    ASSERT_FALSE(bench_.empty()) << error;
  }
  std::string bench_;
};

// A flash part description with every field, as "flash seal" accepts it.
inline constexpr const char* kFlashDescription =
    "[EXTENSION_TYPE]\nNAME=XY25Q32\nCUSTOM_FLASH=1\n"
    "[FLASH_ID]\nMANU_ID=C8\nINSTRUCTION=40\nDEVICE_ID=16\n"
    "[FLASH_COMMAND]\nFAST_READ=0B\nRDSR=05\nWREN=06\nWRDI=04\nSECTOR_ERASE=20\nBLOCK_ERASE=D8\nCHIP_ERASE=C7\n"
    "PAGE_PROGRAM=02\nAAI_PROGRAM=FF\nEWSR=FF\nWRSR=01\nPP32=00\n"
    "[OTHERS]\nREGISTER_STATUS_COUNT=1\nFLASH_SIZE=400000\n";

}  // namespace zarvex::test
