// zarvex-cli as a line script uses it: list, registers, and the errors of bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "sim/scratch.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using test::CliRun;
CliRun Cli(const std::string& args) { return test::RunCli(args); }

using CliTest = test::DemoBenchTest;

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

// The list describes the cameras of one count, and drops none in silence. Camera A is still
// starting during that count (its control 2 answers not-ready for longer than the transport
// retries, 250 times) and is ready right after: B and C keep their places, and A is reported
// with its place. Camera D is counted but leaves the bus when it is opened: it is listed with
// its status and place, so the engineer can find the socket.
TEST(CliList, ReportsTheCamerasItCouldNotDescribe) {
  auto camera = [](int port, const char* product, const char* extra) {
    return std::string(R"({"port": )") + std::to_string(port) + R"(, "camera": {"id": ")" + product +
           R"(", "chip": "5306", "product": ")" + product + R"(", "flash": {"part": "W25X05CL"})" + extra + "}}";
  };
  const std::string json =
      R"({"hostControllers": [{"ports": 4, "attached": [)" +
      camera(1, "A", R"(, "faults": [{"selector": 2, "direction": "length", "times": 300, "status": "not-ready"}])") +
      ", " + camera(2, "B", "") + ", " + camera(3, "C", "") + ", " +
      camera(4, "D", R"(, "faults": [{"selector": 2, "nth": 2, "dropOff": true}])") + "]}]}";
  std::string error;
  const std::string bench = sim::WriteBenchToScratch(json, &error);
  ASSERT_FALSE(bench.empty()) << error;
  CliRun r = Cli("list --json --bench " + bench);
  EXPECT_EQ(r.exit, 1) << r.err;
  const nlohmann::json listed = nlohmann::json::parse(r.out);
  std::vector<std::string> names;
  for (const auto& c : listed["cameras"]) names.push_back(c.value("name", "(not opened) " + c["location"].get<std::string>()));
  EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "(not opened) Port_#0004.Hub_#0001"})) << r.out;
  EXPECT_EQ(listed["cameras"][2]["status"], "0x00000288");
  ASSERT_EQ(listed["notReadyDuringCount"].size(), 1u) << r.out;
  EXPECT_EQ(listed["notReadyDuringCount"][0]["location"], "Port_#0001.Hub_#0001");
  EXPECT_NE(r.err.find("opening camera 2 failed: 0x00000288"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"Port_#0001.Hub_#0001\" (port 1 of hub"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not ready during the count"), std::string::npos) << r.err;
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

  EXPECT_EQ(identifier("--location Port_#0001.Hub_#0002"), 0xB0);  // the exact location text of the 5303
  EXPECT_EQ(identifier("--camera-serial c5306"), 0xD0);
  EXPECT_EQ(identifier("--usb 3c71:5310"), 0xB0);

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

// Every refusal names what was wrong; a usage error (exit 2) also points to --help. Only a
// failed choice of camera says more than one line: it lists the cameras there are.
TEST_F(CliTest, BadInputIsRefusedWithTheWordAndTheExitStatus) {
  testing::ScratchDir dir;
  std::filesystem::resize_file(dir.Write("huge.json", ""), (16 << 20) + 1);
  const std::string reg = "reg get 0x20FF --bench " + bench_ + " ";
  struct Case {
    std::string args;
    int exit;
    std::vector<std::string> says;
    bool listsCameras = false;
  };
  for (const Case& c : {Case{"list --frobnicate", 2, {"--frobnicate", "--help"}},
                        Case{"frobnicate", 2, {"unknown command \"frobnicate\"", "--help"}},
                        Case{"image frob", 2, {"unknown command \"frob\""}},
                        Case{"", 2, {"--help"}},
                        Case{"list --bench /no/such/bench.json", 2, {"/no/such/bench.json: No such file or directory"}},
                        Case{"list --bench /dev/zero", 2, {"/dev/zero: not a regular file"}},
                        Case{"list --bench " + dir.path().string(), 2, {"Is a directory"}},
                        Case{"list --bench " + dir.File("huge.json"), 2, {"larger than 16 MiB"}},
                        Case{"reg get 0x10000 --bench " + bench_, 2, {"fits in 16 bits", "--help"}},
                        Case{"reg set 0x2000 256 --bench " + bench_, 2, {"fits in 8 bits"}},
                        Case{"sensor get 12zz --bench " + bench_, 2, {"12zz"}},
                        Case{"reg get 0x --bench " + bench_, 2, {"\"0x\""}},
                        Case{reg + "--index 1000", 2, {"--index", "1000", "0 to 999"}},
                        Case{reg + "--index -1", 2, {"--index", "-1"}},
                        Case{reg + "--hub X", 2, {"--port"}},
                        Case{reg + "--index 1 --camera-serial c5301", 2, {"excludes"}},
                        // An empty selector (an unset variable in a line script) is no camera 0.
                        Case{reg + "--location ''", 2, {"--location", "empty or blank"}},
                        Case{reg + "--location '  '", 2, {"--location", "empty or blank"}},
                        Case{reg + "--hub '' --port 3", 2, {"--hub", "empty or blank"}},
                        Case{reg + "--camera-serial ''", 2, {"--camera-serial", "empty or blank"}},
                        Case{reg + "--usb 3C71", 2, {"--usb", "VID:PID"}},
                        Case{reg + "--usb 3C71:XYZ", 2, {"--usb", "VID:PID"}},
                        Case{reg + "--wait -1", 2, {"--wait"}},
                        // No match or several: the cameras there are, with place, hub and serial.
                        Case{reg + "--index 99", 1, {"no camera with index 99", "Port_#0001.Hub_#0002", "c5306"}, true},
                        Case{reg + "--location nowhere", 1, {"0x000004E0", "Hub_#0004", "USB\\ROOT_HUB30"}, true},
                        Case{reg + "--camera-serial nobody", 1, {"no camera with serial \"nobody\"", "\"c5301\""}, true},
                        Case{reg + "--usb 3C71:5810", 1, {"2 cameras", "c5308\"", "c5308-car"}, true}}) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
    for (const std::string& word : c.says) EXPECT_NE(r.err.find(word), std::string::npos) << c.args << "\n" << r.err;
    if (c.listsCameras) {
      EXPECT_GT(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
    } else {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
    }
    EXPECT_EQ(r.err.find(ZARVEX_CLI), std::string::npos) << "the build path shows in\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
}

// With --json a failure is also one JSON object on standard output.
TEST_F(CliTest, FailuresWithJsonPrintAnErrorObject) {
  struct Case {
    std::string args;
    int exit;
    nlohmann::json fields;
  };
  for (const Case& c : {Case{"reg get 0x20FF --json --location nowhere --bench " + bench_, 1, {{"status", "0x000004E0"}}},
                        Case{"list --json --frobnicate", 2, nlohmann::json::object()},
                        Case{"list --json --bench /no/such.json", 2, nlohmann::json::object()}}) {
    CliRun r = Cli(c.args);
    EXPECT_EQ(r.exit, c.exit) << c.args << r.err;
    const auto error = nlohmann::json::parse(r.out);
    EXPECT_TRUE(error["error"].is_string()) << r.out;
    for (const auto& [key, value] : c.fields.items()) EXPECT_EQ(error[key], value) << r.out;
    if (error.contains("status")) {
      EXPECT_TRUE(error["statusText"].is_string()) << r.out;
    }
  }
}

// Another program holding the bench: exit 3 at once, or after --wait runs out; with a --wait
// that outlasts the holder, the command runs.
TEST_F(CliTest, ABusyBenchExitsWith3OrIsWaitedFor) {
  const int holder = ::open(bench_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  for (const char* wait : {"", " --wait 0.2"}) {
    CliRun busy = Cli("list --json --bench " + bench_ + wait);
    EXPECT_EQ(busy.exit, 3) << wait << busy.err;
    EXPECT_NE(busy.err.find("busy"), std::string::npos) << busy.err;
    EXPECT_TRUE(nlohmann::json::parse(busy.out)["error"].is_string()) << busy.out;
  }
  testing::ScratchDir dir;
  const std::string command = std::string(ZARVEX_CLI) + " list --json --wait 600 --bench " + bench_ + " >" + dir.File("out") +
                              " 2>&1; echo $? >" + dir.File("exit");
  FILE* waiting = ::popen(command.c_str(), "r");
  ASSERT_NE(waiting, nullptr);
  ::close(holder);  // releases the lock while the command waits (or before it starts)
  ::pclose(waiting);
  EXPECT_EQ(dir.Read("exit"), "0\n") << dir.Read("out");
  EXPECT_EQ(nlohmann::json::parse(dir.Read("out"))["cameras"].size(), 13u);
}

// Without a bench the system's real cameras are served: on a machine without any the list is
// empty and a register read finds no camera.
TEST(CliWithoutBench, ServesTheSystemsCameras) {
  unsetenv("ZARVEX_BENCH");
  CliRun r = Cli("list --json");
  EXPECT_EQ(r.err.find("no camera backend"), std::string::npos) << r.err;
  if (!nlohmann::json::parse(r.out)["cameras"].empty()) GTEST_SKIP() << "this machine has cameras";
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(Cli("reg get 0x20FF").exit, 0);
}

}  // namespace
}  // namespace zarvex
