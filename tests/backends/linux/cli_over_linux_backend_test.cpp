// zarvex-cli over the Linux backend: its commands run as a program with the system's cameras
// reached through the kernel stand-in built from a bench, and see what they see on the bench
// itself. Identity texts (hub ids, location texts, device paths) differ by design.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_run.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using nlohmann::json;

// The bench path goes first, ahead of the command's own arguments, and the two are joined by a
// single space into one argument text.
test::CliRun OverLinux(const std::string& bench, const std::string& args) {
  return test::RunProgram(ZARVEX_CLI_ON_FAKE_KERNEL, bench + " " + args);
}

// Takes the list by value, so the caller's parsed output stays whole. Each camera must carry a
// non-empty hubId, location and devicePath before the key is erased. A missing key reads as an
// empty string, which fails the expectation, and its erase then does nothing. What remains can be
// compared across backends.
json WithoutIdentityTexts(json list) {
  for (auto& c : list["cameras"]) {
    for (const char* key : {"hubId", "location", "devicePath"}) {
      EXPECT_FALSE(c.value(key, std::string()).empty()) << c.dump();
      c.erase(key);
    }
  }
  return list;
}

using CliOverLinuxBackend = test::DemoBenchTest;

TEST_F(CliOverLinuxBackend, ListsTheCamerasTheBenchBackendLists) {
  const test::CliRun linux = OverLinux(bench_, "list --json");
  const test::CliRun direct = test::RunCli("list --json --bench " + bench_);
  ASSERT_EQ(linux.exit, 0) << linux.err;
  ASSERT_EQ(direct.exit, 0) << direct.err;
  const json seen = WithoutIdentityTexts(json::parse(linux.out));
  // A floor of 12 keeps the equality below from passing on two empty lists.
  EXPECT_GE(seen["cameras"].size(), 12u);
  // The comparison covers everything left, including the order of the cameras.
  EXPECT_EQ(seen, WithoutIdentityTexts(json::parse(direct.out)));
}

TEST(CliDumpOverLinuxBackend, DumpsTheWholeFlash) {
  testing::ScratchDir dir;
  const std::string bench = dir.Write("bench.json", R"({"hostControllers": [{"ports": 4, "attached": [{"port": 2,
      "camera": {"id": "c", "chip": "5306", "product": "Cam", "flash": {"part": "W25X10CL"}}}]}]})");
  test::ImageBuilder flash(0x20000);
  // Each byte is the top byte of i times a large odd constant, so neighbouring blocks differ, and
  // a dump that drops or shifts a block cannot match.
  for (uint32_t i = 0; i < 0x20000; ++i) flash.Byte(i, static_cast<uint8_t>((i * 2654435761u) >> 24));
  const test::Bytes bytes = flash.Build();
  dir.Write("bench-c.flash", std::string(bytes.begin(), bytes.end()));

  const test::CliRun r = OverLinux(bench, "dump --json " + dir.File("dump.bin"));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The reported size must be the part's whole 0x20000 bytes, not a smaller default.
  EXPECT_EQ(json::parse(r.out)["size"], 0x20000) << r.out;
  EXPECT_TRUE(dir.Read("dump.bin") == std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(dir.Read("bench-c.flash") == std::string(bytes.begin(), bytes.end()));  // a dump writes nothing
}

TEST(CliDownloadOverLinuxBackend, CameraRunsTheImageAfterwards) {
  testing::ScratchDir dir;
  const std::string bench = dir.Write("bench.json", R"({"hostControllers": [{"ports": 4, "attached": [{"port": 2,
      "camera": {"id": "c", "chip": "5304", "flash": {"part": "W25X10CL"}}}]}]})");
  const test::Identity id = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  const test::Bytes image = test::HeaderImage(0x17, id).Build();
  const test::CliRun r =
      OverLinux(bench, "download --json " + dir.Write("fw.bin", std::string(image.begin(), image.end())));
  ASSERT_EQ(r.exit, 0) << r.err;
  // The identity reported under "after" must match the identity built into the downloaded image,
  // which shows that the camera restarted into that image.
  const json after = json::parse(r.out)["after"];
  EXPECT_EQ(after["vid"], id.vid) << after;
  EXPECT_EQ(after["pid"], id.pid) << after;
  EXPECT_EQ(after["product"], id.product) << after;
}

}  // namespace
}  // namespace zarvex
