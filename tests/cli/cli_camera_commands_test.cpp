// zarvex-cli as a line script uses it: list, registers, and the errors of bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/scratch.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

struct CliRun {
  int exit = -1;
  std::string out, err;
};

CliRun Cli(const std::string& args) {
  testing::ScratchDir dir;
  std::string command = std::string(ZARVEX_CLI) + " " + args + " >" + dir.File("out") + " 2>" + dir.File("err");
  int raw = std::system(command.c_str());
  CliRun r;
  r.exit = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = dir.Read("out");
  r.err = dir.Read("err");
  return r;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    bench_ = sim::CopyBenchToScratch(ZARVEX_DEMO_BENCH, &error);
    ASSERT_FALSE(bench_.empty()) << error;
  }
  std::string bench_;
};

// The demo bench names each camera's chip and flash part; the list must find the same.
TEST_F(CliTest, ListIdentifiesEveryCameraOfTheDemoBench) {
  std::ifstream in(ZARVEX_DEMO_BENCH);
  nlohmann::json demo = nlohmann::json::parse(in);
  std::map<std::string, std::pair<std::string, std::string>> expected;  // product -> chip, flash part
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& hub) {
    for (const auto& slot : hub.value("attached", nlohmann::json::array())) {
      if (slot.contains("hub")) walk(slot["hub"]);
      if (!slot.contains("camera")) continue;
      const auto& c = slot["camera"];
      std::string chip = c["chip"];
      if (chip.ends_with("-car")) chip = chip.substr(0, chip.size() - 4);
      expected[c["product"]] = {chip, c["flash"]["part"]};
    }
  };
  for (const auto& hc : demo["hostControllers"]) walk(hc);
  ASSERT_GE(expected.size(), 12u);

  CliRun r = Cli("list --json --bench " + bench_);
  ASSERT_EQ(r.exit, 0) << r.err;
  auto cameras = nlohmann::json::parse(r.out)["cameras"];
  ASSERT_EQ(cameras.size(), expected.size()) << r.out;
  for (const auto& c : cameras) {
    auto want = expected.find(c["name"]);
    ASSERT_NE(want, expected.end()) << c.dump();
    EXPECT_EQ(c["chip"], want->second.first) << c.dump();
    EXPECT_EQ(c["flashName"], want->second.second) << c.dump();
    EXPECT_GT(c["flashSize"].get<int>(), 0);
    EXPECT_EQ(c["product"], c["name"]);
    EXPECT_FALSE(c["hubId"].get<std::string>().empty());
  }
}

// The list describes the cameras of one count. Camera A is still starting during that count
// (its control 2 answers not-ready for longer than the transport retries, 250 times) and is
// ready right after; it must not shift the others, so B and C are each listed once.
TEST(CliList, DescribesEveryCameraOfOneCount) {
  auto camera = [](int port, const char* product, const char* extra) {
    return std::string(R"({"port": )") + std::to_string(port) + R"(, "camera": {"id": ")" + product +
           R"(", "chip": "5306", "product": ")" + product + R"(", "flash": {"part": "W25X05CL"})" + extra + "}}";
  };
  const std::string json =
      R"({"hostControllers": [{"ports": 3, "attached": [)" +
      camera(1, "A", R"(, "faults": [{"selector": 2, "direction": "length", "times": 300, "status": "not-ready"}])") +
      ", " + camera(2, "B", "") + ", " + camera(3, "C", "") + "]}]}";
  std::string error;
  const std::string bench = sim::WriteBenchToScratch(json, &error);
  ASSERT_FALSE(bench.empty()) << error;
  CliRun r = Cli("list --json --bench " + bench);
  ASSERT_EQ(r.exit, 0) << r.err;
  const nlohmann::json listed = nlohmann::json::parse(r.out);
  std::vector<std::string> names;
  for (const auto& c : listed["cameras"]) names.push_back(c.value("name", "(not opened)"));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C"})) << r.out;
}

// Each run is a fresh power-up of the bench's cameras: registers start from the chip's
// preset, so the identifier register tells which camera a run reached.
TEST_F(CliTest, RegisterCommandsReachTheChosenCamera) {
  auto identifier = [&](const std::string& choice) {
    CliRun r = Cli("reg get 0x20FF --json " + choice + " --bench " + bench_);
    EXPECT_EQ(r.exit, 0) << choice << r.err;
    return r.exit == 0 ? nlohmann::json::parse(r.out)["value"].get<int>() & 0xF0 : -1;
  };
  EXPECT_EQ(identifier("--index 4"), 0xB0);                        // the 5303
  EXPECT_EQ(identifier("--location PORT_#0003.HUB_#0001"), 0x80);  // the 5301 on a root-hub port
  CliRun list = Cli("list --json --bench " + bench_);
  auto cameras = nlohmann::json::parse(list.out)["cameras"];
  EXPECT_EQ(identifier("--hub \"" + cameras[7]["hubId"].get<std::string>() + "\" --port " +
                       std::to_string(cameras[7]["port"].get<int>())),
            0xD0);  // the 5306 behind two hubs

  EXPECT_EQ(Cli("reg set 0x1234 0xA5 --index 4 --bench " + bench_).exit, 0);
  CliRun sensor = Cli("sensor set 0x3000 0xBEEF --json --index 0 --bench " + bench_);
  EXPECT_EQ(sensor.exit, 0) << sensor.err;
}

// Line scripts write numbers as hexadecimal with 0x or as decimal, leading zeros included.
TEST_F(CliTest, NumbersAreHexadecimalWith0xOrDecimal) {
  struct Case {
    const char* numbers;
    int address, value;
  };
  for (const Case& c : {Case{"010 010", 10, 10}, Case{"0x20fF 0XA5", 0x20FF, 0xA5}}) {
    CliRun r = Cli(std::string("reg set ") + c.numbers + " --json --index 4 --bench " + bench_);
    ASSERT_EQ(r.exit, 0) << c.numbers << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["address"], c.address) << c.numbers;
    EXPECT_EQ(j["value"], c.value) << c.numbers;
  }
}

TEST_F(CliTest, BadInputGivesOneLineAndANonZeroExit) {
  struct Case {
    std::string args;
    int exit;
    const char* says;
  };
  for (const Case& c : {Case{"list --frobnicate", 2, "frobnicate"},
                        Case{"list --bench /no/such/bench.json", 2, "/no/such/bench.json"},
                        Case{"reg get 0x20FF --index 99 --bench " + bench_, 1, "no camera with index 99"},
                        Case{"reg get 0x10000 --bench " + bench_, 2, "fits in 16 bits"},
                        Case{"reg set 0x2000 256 --bench " + bench_, 2, "fits in 8 bits"},
                        Case{"sensor get 12zz --bench " + bench_, 2, "12zz"},
                        Case{"reg get 0x --bench " + bench_, 2, "\"0x\""},
                        Case{"reg get 0x20FF --location nowhere --bench " + bench_, 1, "0x000004E0"},
                        Case{"reg get 0x20FF --hub X --bench " + bench_, 2, "--port"}}) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
  }
}

TEST(CliWithoutBench, SaysThatNoBackendServesAndListsNothing) {
  unsetenv("ZARVEX_BENCH");
  CliRun r = Cli("list --json");
  EXPECT_EQ(r.exit, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["cameras"].size(), 0u);
  EXPECT_NE(r.err.find("no camera backend"), std::string::npos);
  EXPECT_NE(Cli("reg get 0x20FF").exit, 0);
}

}  // namespace
}  // namespace zarvex
