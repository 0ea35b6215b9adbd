// The flash commands as a line script uses them: dump, verify, erase and protect on a small
// bench of its own, with the faults that must make them fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_run.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using test::CliRun;
using test::RunCli;

std::string Pattern(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& b : bytes) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

class CliFlashTest : public ::testing::Test {
 protected:
  // A bench with one camera whose flash file holds a pattern; `extra` adds camera members.
  std::string Bench(const std::string& chip, const std::string& flash, size_t size, const std::string& extra = "") {
    flash_ = Pattern(size, 11);
    flash_.replace(0x100, 2, "CY");  // a code-bank chip runs its flash code, so it dumps in place
    dir_.Write("cam.flash", flash_);
    std::filesystem::remove(dir_.File("cam.flash.status"));  // a status written by an earlier run
    return dir_.Write("bench.json", R"({"hostControllers": [{"ports": 2, "attached": [{"port": 1, "camera": {"id": "cam", "chip": ")" +
                                        chip + R"(", "flash": )" + flash + extra + "}}]}]}");
  }
  testing::ScratchDir dir_;
  std::string flash_;
};

TEST_F(CliFlashTest, DumpEqualsTheFlashFile) {
  for (const char* chip : {"5304", "5306", "5307"}) {
    const std::string bench = Bench(chip, R"({"part": "W25X10CL", "file": "cam.flash"})", 0x20000);
    CliRun r = RunCli("dump " + dir_.File("dump.bin") + " --json --bench " + bench);
    ASSERT_EQ(r.exit, 0) << chip << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["size"], 0x20000);
    EXPECT_TRUE(dir_.Read("dump.bin") == flash_) << chip;
    EXPECT_TRUE(r.err.empty()) << r.err;  // no progress when standard error is not a terminal
  }
}

TEST_F(CliFlashTest, CameraLostMidDumpLeavesNoFile) {
  const std::string bench = Bench("5306", R"({"part": "W25X10CL", "file": "cam.flash"})", 0x20000,
                                  R"(, "faults": [{"selector": 15, "direction": "get", "nth": 10, "dropOff": true}])");
  CliRun r = RunCli("dump " + dir_.File("dump.bin") + " --bench " + bench);
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("0x8007001F"), std::string::npos) << r.err;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("dump.bin", 0), std::string::npos) << entry.path();
}

TEST_F(CliFlashTest, VerifyTellsAMatchFromTheFirstDifference) {
  const std::string bench = Bench("5304", R"({"part": "W25X10CL", "file": "cam.flash"})", 0x20000);
  std::string image = flash_.substr(0, 0x18000);
  CliRun same = RunCli("verify " + dir_.Write("same.bin", image) + " --json --bench " + bench);
  ASSERT_EQ(same.exit, 0) << same.err;
  EXPECT_EQ(nlohmann::json::parse(same.out)["match"], true);

  image[0x1234] = static_cast<char>(~image[0x1234]);
  image[0x17FFF] = static_cast<char>(~image[0x17FFF]);
  CliRun differ = RunCli("verify " + dir_.Write("differ.bin", image) + " --json --bench " + bench);
  EXPECT_EQ(differ.exit, 1);
  const auto j = nlohmann::json::parse(differ.out);
  EXPECT_EQ(j["match"], false);
  EXPECT_EQ(j["firstDifference"], 0x1234);
  EXPECT_EQ(j["differingBytes"], 2);
  EXPECT_NE(differ.err.find("first at 0x001234, 2 bytes differ"), std::string::npos) << differ.err;
  EXPECT_TRUE(dir_.Read("cam.flash") == flash_);  // nothing written
}

TEST_F(CliFlashTest, EraseCountsFailedSectorsAndFails) {
  const std::string bench = Bench("5306", R"({"part": "W25X10CL", "file": "cam.flash"})", 0x20000,
                                  R"(, "faults": [{"selector": 13, "direction": "set", "nth": 3, "status": "fail"}])");
  CliRun r = RunCli("erase --json --bench " + bench);
  EXPECT_EQ(r.exit, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["sectors"], 32);
  EXPECT_EQ(j["failedSectors"], nlohmann::json::array({2}));
  EXPECT_NE(r.err.find("0x80004005"), std::string::npos) << r.err;
  const std::string after = dir_.Read("cam.flash");
  EXPECT_TRUE(after.substr(0x2000, 0x1000) == flash_.substr(0x2000, 0x1000));
  EXPECT_EQ(after.substr(0x3000).find_first_not_of('\xFF'), std::string::npos);
  EXPECT_EQ(after.substr(0, 0x2000).find_first_not_of('\xFF'), std::string::npos);
}

// A chip running its upper code bank keeps it: the erase counts from there.
TEST_F(CliFlashTest, EraseKeepsTheRunningCodeBank) {
  const std::string bench = Bench("5307", R"({"part": "W25X10CL", "file": "cam.flash"})", 0x20000);
  // A prefix at 0x7000 whose first entry selects the bank at 0x8000, and that bank's signature:
  // the camera boots the bank and reports it in 0x20D9 bit 7.
  flash_.replace(0x7000, 2, "CY");
  flash_[0x7041] = 1;
  flash_[0x7066] = '\x80';
  flash_[0x7067] = 0;
  flash_.replace(0x8100, 2, "DZ");
  dir_.Write("cam.flash", flash_);
  CliRun r = RunCli("erase --json --bench " + bench);
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["sectors"], 24);
  const std::string after = dir_.Read("cam.flash");
  EXPECT_TRUE(after.substr(0, 0x8000) == flash_.substr(0, 0x8000));
  EXPECT_EQ(after.substr(0x8000).find_first_not_of('\xFF'), std::string::npos);
}

TEST_F(CliFlashTest, ProtectShowsAndLiftsTheProtection) {
  for (const char* level : {"low", "strapped-low"}) {
    const std::string bench =
        Bench("5307", std::string(R"({"part": "W25X10CL", "file": "cam.flash", "status": "0x9C", "writeProtect": ")") +
                          level + "\"}",
              0x20000, R"(, "firmwareTags": ["FWPO"])");
    CliRun show = RunCli("protect --json --bench " + bench);
    ASSERT_EQ(show.exit, 0) << show.err;
    auto j = nlohmann::json::parse(show.out);
    EXPECT_EQ(j["protectedByPin"], true);
    EXPECT_EQ(j["blockProtect"], 7);
    EXPECT_EQ(j["statusWriteDisable"], true);

    CliRun off = RunCli("protect --off --json --bench " + bench);
    j = nlohmann::json::parse(off.out);
    if (std::string(level) == "low") {
      EXPECT_EQ(off.exit, 0) << off.err;
      EXPECT_EQ(j["protectedByPin"], false);
      EXPECT_EQ(j["statusRegister"], 0);
    } else {
      EXPECT_EQ(off.exit, 1);
      EXPECT_EQ(j["blockProtect"], 7);
    }
  }
}

}  // namespace
}  // namespace zarvex
