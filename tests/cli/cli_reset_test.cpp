// zarvex-cli reset: the camera is restarted (or brought into its ROM) and shown as it is
// afterwards; one that re-enumerates is waited for on its port.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_run.h"

namespace zarvex {
namespace {

using nlohmann::json;
using CliReset = test::DemoBenchTest;

TEST_F(CliReset, ShowsTheCameraAsItCameBackOrStayed) {
  struct Case {
    const char* args;
    int exit;
    bool reEnumerated;
    int pid;  // after the reset; 0: not checked
  };
  // Demo cameras: 11 is a 5310 with an erased flash (its restart shows the ROM), 8 a 5307 of
  // class C5 (found again in its ROM), 5 a 5304 (a restart into the ROM keeps the bus), 4 a
  // 5303 (no reset to ROM).
  const Case cases[] = {
      {"reset --index 11", 0, true, 0x0B19},
      {"reset --rom --index 8", 0, true, 0x0B07},
      {"reset --index 5", 0, false, 0x5410},
      {"reset --rom --index 4", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CliRun r = test::RunCli(std::string(c.args) + " --json --bench " + bench_);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    const json j = json::parse(r.out);
    if (c.exit != 0) {
      EXPECT_EQ(j["status"], "0x80004001") << r.out;
      continue;
    }
    EXPECT_EQ(j["reEnumerated"], c.reEnumerated) << r.out;
    EXPECT_EQ(j["camera"]["pid"], c.pid) << r.out;
  }
}

TEST_F(CliReset, ACameraThatNeverComesBackFailsTheCommand) {
  // The ten reopens of the reset to ROM find nothing while the camera is away.
  std::string text;
  {
    std::ifstream in(bench_);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto at = text.find('{');
  text.insert(at + 1, R"("timing": {"reEnumerateMicros": 10000000}, )");
  std::ofstream(bench_) << text;
  const test::CliRun r = test::RunCli("reset --rom --index 8 --bench " + bench_);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("resetting the camera into its boot ROM failed"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zarvex
