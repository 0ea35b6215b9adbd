// zarvex-cli download as a line script uses it: the image goes in, the camera restarts into it
// and is described before and after; every failure exits non-zero and says why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_run.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using nlohmann::json;

class CliDownload : public ::testing::Test {
 protected:
  // A bench of one camera "c" (bench_fixture.h's CameraJson), its flash holding `flash`.
  std::string Bench(const std::string& camera, const test::Bytes& flash = {}) {
    if (!flash.empty()) File("bench-c.flash", flash);
    return dir_.Write("bench.json", test::OneCameraBench(camera));
  }
  std::string File(const std::string& name, const test::Bytes& bytes) {
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  test::CliRun Download(const std::string& bench, const std::string& image, const std::string& options = "--json") {
    return test::RunCli("download " + image + " " + options + " --bench " + bench);
  }
  testing::ScratchDir dir_;
};

const test::Identity kOld = test::SampleIdentity(0x1111, 0x2222, 0x0101);
const test::Identity kNew = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);

// The 5304's W25X10CL (type 17, 128 KiB) holding a header image.
test::Bytes FlashHolding(const test::Identity& id) {
  test::Bytes flash = test::HeaderImage(0x17, id).Build();
  flash.resize(0x20000, 0xFF);
  return flash;
}

void ExpectIdentity(const json& camera, const test::Identity& id) {
  EXPECT_EQ(camera["vid"], id.vid) << camera;
  EXPECT_EQ(camera["pid"], id.pid) << camera;
  EXPECT_EQ(camera["rev"], id.bcd) << camera;
}

TEST_F(CliDownload, CameraOfEachFamilyRunsTheImageAfterwards) {
  struct Case {
    const char* chip;
    test::Bytes image;
  };
  const Case cases[] = {
      {"5304", test::HeaderImage(0x17, kNew).Build()},
      {"5306", test::HeaderImage(0x26, kNew).Build()},
      {"5310", test::FamHCodeOnlyImage(kNew, false).Build()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    const std::string bench = Bench(test::CameraJson(c.chip, 17));
    const test::CliRun r = Download(bench, File("fw.bin", c.image));
    ASSERT_EQ(r.exit, 0) << r.err << r.out;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["status"], "0x00000000");
    EXPECT_EQ(j["bytesWritten"], c.image.size());
    EXPECT_GT(j["durationMs"].get<int>(), 0);
    EXPECT_NE(j["before"]["vid"], kNew.vid);
    ExpectIdentity(j["after"], kNew);
    // The next run boots the camera from its flash: the image's identity again.
    const test::CliRun info = test::RunCli("info --json --bench " + bench);
    ASSERT_EQ(info.exit, 0) << info.err;
    ExpectIdentity(json::parse(info.out), kNew);
  }
}

// A block that does not read back as written fails the download before the first block is
// written: the first block stays erased, so the camera boots its ROM from then on, and is found
// in its ROM identity; downloading again puts it right.
TEST_F(CliDownload, CompareFailureLeavesTheFirstBlockErasedAndDownloadingAgainRecovers) {
  const std::string flipping = test::CameraJson("5304", R"({"part": 17, "bitFlips": [{"address": 4660, "mask": 1}]})");
  std::string bench = Bench(flipping, FlashHolding(kOld));
  const std::string image = File("fw.bin", test::HeaderImage(0x17, kNew).Build());
  test::CliRun r = Download(bench, image);
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(json::parse(r.out)["status"], "0x00000001") << r.out;
  EXPECT_NE(r.err.find("did not read back as written"), std::string::npos) << r.err;
  const std::string flash = dir_.Read("bench-c.flash");
  EXPECT_EQ(flash.substr(0, 1024), std::string(1024, '\xFF'));

  const test::CliRun rom = test::RunCli("info --json --bench " + bench);
  ASSERT_EQ(rom.exit, 0) << rom.err;
  EXPECT_NE(json::parse(rom.out)["vid"], kOld.vid);
  EXPECT_NE(json::parse(rom.out)["vid"], kNew.vid);

  bench = dir_.Write("bench.json", test::OneCameraBench(test::CameraJson("5304", 17)));  // the part mended
  r = Download(bench, image);
  ASSERT_EQ(r.exit, 0) << r.err;
  ExpectIdentity(json::parse(r.out)["after"], kNew);
}

// Refused before anything is written, or nothing to write: a non-zero exit and the flash as it was.
TEST_F(CliDownload, FailuresExitNonZeroAndLeaveTheFlash) {
  struct Case {
    const char* name;
    std::string camera;
    bool imageExists;
    const char* options;
    const char* key;  // of the JSON output, and its value
    json value;
  };
  const Case cases[] = {
      {"write-protected",
       test::CameraJson("5304", R"({"part": 17, "writeProtect": "strapped-low"})", R"(, "firmwareTags": ["FWPO"])"),
       true, "", "status", "0x80004005"},
      {"missing image", test::CameraJson("5304", 17), false, "", "errno", 2},
      {"erase-all on an unknown part", test::CameraJson("5304", R"({"part": "custom"})"), true, "--erase-all", "error",
       "--erase-all needs a known flash part; this camera's is unknown"},
  };
  const test::Bytes old = FlashHolding(kOld);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bench = Bench(c.camera, old);
    const std::string image =
        c.imageExists ? File("fw.bin", test::HeaderImage(0x17, kNew).Build()) : dir_.File("missing.bin");
    const test::CliRun r = Download(bench, image, std::string("--json ") + c.options);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(json::parse(r.out)[c.key], c.value) << r.out;
    EXPECT_TRUE(dir_.Read("bench-c.flash") == std::string(old.begin(), old.end()));
  }
}

// Without the closing restart the camera stays as the download left it (the 5304: in its boot
// ROM, which kept the USB connection and so the identity seen before); the flash holds the
// image, which the next power-up runs.
TEST_F(CliDownload, NoResetLeavesTheCameraInItsDownloadState) {
  const std::string bench = Bench(test::CameraJson("5304", 17), FlashHolding(kOld));
  const test::CliRun r = Download(bench, File("fw.bin", test::HeaderImage(0x17, kNew).Build()), "--json --no-reset");
  ASSERT_EQ(r.exit, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["reset"], false);
  ExpectIdentity(j["after"], kOld);
  const test::CliRun info = test::RunCli("info --json --bench " + bench);
  ExpectIdentity(json::parse(info.out), kNew);
}

// The progress bar names each phase on a terminal, and nothing of it reaches a pipe or a file.
TEST_F(CliDownload, ProgressBarOnlyOnATerminal) {
  const std::string bench = Bench(test::CameraJson("5304", 17));
  test::Bytes image(0x10000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7);
  const std::string file = File("fw.bin", image);
  const test::CliRun piped = Download(bench, file, "");
  ASSERT_EQ(piped.exit, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.find('%'), std::string::npos) << piped.out;

  // script(1) gives the command a terminal; its standard output goes to a file.
  const test::CliRun terminal = test::RunProgram(
      "script", "-q -e -c '" + std::string(ZARVEX_CLI) + " download " + file + " --bench " + bench + " >" +
                    dir_.File("out") + "' /dev/null");
  ASSERT_EQ(terminal.exit, 0) << terminal.out << terminal.err;
  size_t at = 0;
  for (const char* phase : {"prepare", "erase", "write", "verify, first block", "reset", "done"}) {
    const size_t found = terminal.out.find(phase, at);
    EXPECT_NE(found, std::string::npos) << phase << " after " << at << " in " << terminal.out;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(terminal.out.find("100%"), std::string::npos);
  EXPECT_EQ(dir_.Read("out").find('%'), std::string::npos);
}

}  // namespace
}  // namespace zarvex
