// zarvex-cli strings on image files and on cameras: shown, written (into a copy of an image, or
// into a camera's flash) and read back, and every refusal leaving the file or camera as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/cli_run.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using nlohmann::json;

// Each test owns one scratch folder, dir_, so the images it writes, the --out files and the bench
// files all sit side by side and can be counted afterwards.
class CliStrings : public ::testing::Test {
 protected:
  // Copies the bytes one for one into a file named name inside dir_ and returns its path; a second
  // call with the default name overwrites in.bin.
  std::string Image(const test::Bytes& bytes, const std::string& name = "in.bin") {
    return dir_.Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // Runs the read-only strings command on an image and returns its parsed JSON; the exit status is
  // checked with EXPECT, so the test still goes on to parse whatever was printed.
  json Strings(const std::string& path) {
    const test::CliRun r = test::RunCli("strings --json --image " + path);
    EXPECT_EQ(r.exit, 0) << r.err;
    return json::parse(r.out);
  }
  testing::ScratchDir dir_;
};

TEST_F(CliStrings, ShowSetAndReadBack) {
  const std::string in = Image(test::HeaderImage(0x17, test::SampleIdentity()).Build());
  const json before = Strings(in);
  EXPECT_EQ(before["manufacturer"], "Acme Optics");
  EXPECT_EQ(before["serial"], "SN0042");
  EXPECT_TRUE(before["sn"].is_null());

  // The manufacturer is passed as UTF-8 with one non-ASCII character; both the echo under written
  // and the read-back must return that same UTF-8 text.
  const test::CliRun set = test::RunCli("strings set --manufacturer 'Caf\xC3\xA9 Co' --product 'Cam 3' --serial S-1 --sn MOD-77 "
                                        "--json --image " + in + " --out " + dir_.File("out.bin"));
  ASSERT_EQ(set.exit, 0) << set.err;
  EXPECT_EQ(json::parse(set.out)["written"]["manufacturer"], "Caf\xC3\xA9 Co");
  const json after = Strings(dir_.File("out.bin"));
  EXPECT_EQ(after["manufacturer"], "Caf\xC3\xA9 Co");
  EXPECT_EQ(after["product"], "Cam 3");
  EXPECT_EQ(after["serial"], "S-1");
  EXPECT_EQ(after["sn"], "MOD-77");
  // Comparing the whole JSON rather than single fields means any change at all to the input file
  // fails here.
  EXPECT_EQ(Strings(in), before);  // the input is a copy's source, never changed

  // Text output names each string; the glitch character shows escaped.
  ASSERT_EQ(test::RunCli("strings set --glitch --serial G5 --image " + in + " --out " + dir_.File("g.bin")).exit, 0);
  // The glitch option puts byte 0x07 before the serial; JSON keeps the raw control byte, while the
  // text form below shows it escaped.
  EXPECT_EQ(Strings(dir_.File("g.bin"))["serial"], "\x07G5");
  const test::CliRun text = test::RunCli("strings --image " + dir_.File("g.bin"));
  EXPECT_NE(text.out.find("Serial number:  \\x07G5"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("SN:             (none)"), std::string::npos) << text.out;
}

TEST_F(CliStrings, EnvelopedImageStaysEnveloped) {
  const std::string plain = Image(test::FamDImage('V', test::SampleIdentity(), true).Build(), "plain.bin");
  const std::string in = dir_.File("in.bin");
  ASSERT_EQ(test::RunCli("image seal " + plain + " " + in).exit, 0);
  ASSERT_EQ(test::RunCli("strings set --product P2 --sn SN-0002 --image " + in + " --out " + dir_.File("out.bin")).exit, 0);
  const test::CliRun info = test::RunCli("image info --json " + dir_.File("out.bin"));
  EXPECT_EQ(json::parse(info.out)["envelope"], "valid");
  EXPECT_EQ(Strings(dir_.File("out.bin"))["sn"], "SN-0002");
}

TEST_F(CliStrings, RefusalsLeaveTheOutputAlone) {
  const std::string in = Image(test::FamHCodeOnlyImage(test::SampleIdentity(), false).Build());
  const std::string out = dir_.Write("out.bin", "previous");
  // In these cases exit 2 comes with errors in the arguments themselves (no string given, a
  // character outside Latin-1) and exit 1 with ones that depend on the image or its format.
  const struct {
    const char* name;
    std::string args;
    int exit;
    const char* says;
  } cases[] = {
      {"longer than the slot", "--serial " + std::string(32, 'x'), 1, "0x80070057"},
      {"SN longer than its record", "--sn " + std::string(127, '7'), 1, "0x80070057"},
      {"SN of one character is not written", "--sn 7", 1, "reads back"},
      {"not Latin-1", "--product '\xE2\x82\xAC'", 2, "Latin-1"},
      {"nothing to write", "", 2, "at least one"},
      {"format without strings", "--serial A --image " + Image(test::Bytes(0x1000, 0), "unknown.bin"), 1, "0x8000FFFF"},
  };
  for (const auto& c : cases) {
    // Only the unknown-format case carries its own --image; every other case gets the default
    // input appended, so each command names exactly one image.
    const std::string image = c.args.find("--image") == std::string::npos ? " --image " + in : "";
    const test::CliRun r = test::RunCli("strings set " + c.args + image + " --out " + out);
    EXPECT_EQ(r.exit, c.exit) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
    EXPECT_EQ(dir_.Read("out.bin"), "previous") << c.name;
  }
  int files = 0;
  // in.bin, out.bin and unknown.bin make three regular files; a temporary file left by any refused
  // write would raise the count.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3) << "no scratch file is left behind";

  // Without --out the command is refused as a usage error (2); a missing input file is a run
  // failure (1).
  EXPECT_EQ(test::RunCli("strings set --sn SN-1 --image " + in).exit, 2);  // no --out
  EXPECT_EQ(test::RunCli("strings --image " + dir_.File("missing.bin")).exit, 1);
}

TEST_F(CliStrings, CameraShowsItsUSBStringsAndTheSNInItsFlash) {
  // One 5304 whose flash holds a header (custom data at header word 0: 0x3000) and an SN.
  dir_.Write("bench.json", R"({"hostControllers": [{"ports": 4, "attached": [{"port": 1, "camera":
      {"id": "c", "chip": "5304", "product": "Line Cam", "flash": {"part": "W25X10CL"}}}]}]})");
  // 0x20000 bytes (128 KiB, the size of the W25X10CL part named in the bench) of 0xFF, filled in
  // place below.
  test::ImageBuilder flash(0x20000, 0xFF);
  // Be16 writes big-endian 16-bit values; the last one lands at 0x40 + 2 * 17 = 0x62.
  flash.Put(0, {0x89, 0x17}).Be16(4, 0x40).Be16(0x40 + 2 * 17, 0x3000);
  flash.Put(0x3300, {0x00, 18, 18, 0x03}).Utf16(0x3304, "MOD-0007");
  Image(flash.Build(), "bench-c.flash");

  const test::CliRun r = test::RunCli("strings --json --bench " + dir_.File("bench.json"));
  ASSERT_EQ(r.exit, 0) << r.err;
  const json shown = json::parse(r.out);
  EXPECT_EQ(shown["product"], "Line Cam");
  // The bench gives this camera no serial, and its id c is what shows as the serial.
  EXPECT_EQ(shown["serial"], "c");
  EXPECT_EQ(shown["sn"], "MOD-0007");
  const test::CliRun text = test::RunCli("strings --bench " + dir_.File("bench.json"));
  EXPECT_NE(text.out.find("SN:             MOD-0007"), std::string::npos) << text.out;
}

// strings set on cameras: written into the flash, shown by "strings" afterwards; the selector
// by serial number is --camera-serial, so --serial is the new text.
class CliCameraStrings : public CliStrings {
 protected:
  void SetUp() override {
    // Three cameras on ports 1 to 3, each with a GD25Q16C, told apart by the old serials OLD-1 to
    // OLD-3.
    dir_.Write("bench.json", R"({"hostControllers": [{"ports": 4, "attached": [
        {"port": 1, "camera": {"id": "k", "chip": "5304", "flash": {"part": "GD25Q16C"}}},
        {"port": 2, "camera": {"id": "n", "chip": "5307", "flash": {"part": "GD25Q16C"}}},
        {"port": 3, "camera": {"id": "p", "chip": "5309", "flash": {"part": "GD25Q16C"}}}]}]})");
    const test::Identity old{0x1D6B, 0x0102, 0x0315, 0x0A0B, "Old Maker", "Old Product", "OLD-1"};
    // The flashes differ in layout: record-sector images for k and p, an enveloped FamD image for
    // n.
    Flash("k", test::RecordSectorImage(0x17, 122, old).Build());
    Flash("n", test::FamDImage('S', {0x1D6B, 0x0103, 0x0315, 0, "Old Maker", "Old Product", "OLD-2"}, true).Build());
    Flash("p", test::RecordSectorImage(0x1C, 122, {0x1D6B, 0x0104, 0x0315, 0, "Old Maker", "Old Product", "OLD-3"}).Build());
  }
  void Flash(const std::string& id, test::Bytes bytes) {
    // Pads to 2u << 20 = 2,097,152 bytes of 0xFF, the 2 MiB of a GD25Q16C, since the bench refuses
    // a flash file of the wrong size.
    bytes.resize(2u << 20, 0xFF);
    Image(bytes, "bench-" + id + ".flash");
  }
  std::string Bench() { return " --bench " + dir_.File("bench.json"); }
  // Returns a null json when the command fails, so output is parsed only after a zero exit.
  json Camera(const std::string& selector) {
    const test::CliRun r = test::RunCli("strings --json " + selector + Bench());
    EXPECT_EQ(r.exit, 0) << r.err;
    return r.exit == 0 ? json::parse(r.out) : json();
  }
};

TEST_F(CliCameraStrings, WritesIntoTheCameraAndShowsTheStringsAfterARestart) {
  // The loop runs once on a 5304 with a record-sector flash and once on a 5307 with a FamD flash.
  for (const std::string selector : {"--camera-serial OLD-1", "--camera-serial OLD-2"}) {
    SCOPED_TRACE(selector);
    const test::CliRun set = test::RunCli("strings set --json --manufacturer 'Caf\xC3\xA9 Co' --serial NEW-9 --sn MOD-9 " +
                                          selector + Bench());
    ASSERT_EQ(set.exit, 0) << set.err;
    EXPECT_EQ(json::parse(set.out)["written"]["serial"], "NEW-9");
    // Finding the camera by NEW-9 shows the serial was rewritten; the product, not given to set,
    // keeps its old text.
    const json shown = Camera("--camera-serial NEW-9");
    EXPECT_EQ(shown["manufacturer"], "Caf\xC3\xA9 Co");
    EXPECT_EQ(shown["product"], "Old Product");
    EXPECT_EQ(shown["sn"], "MOD-9");
    // Another serial again, so that NEW-9 chooses only the next camera.
    ASSERT_EQ(test::RunCli("strings set --serial X --camera-serial NEW-9" + Bench()).exit, 0);
  }
}

// Each refusal is checked for its exit status and message; the cameras are read only at the end,
// so a write from any earlier case would show there.
TEST_F(CliCameraStrings, RefusalsWriteNothing) {
  const struct {
    std::string args;
    int exit;
    const char* says;
  } cases[] = {
      {"--product P --index 0", 2, "product string is not rewritten in place"},
      {"--serial X --index 2", 1, "keeps no such string"},
      {"--serial " + std::string(33, 'x') + " --index 0", 1, "does not fit"},
      {"--manufacturer " + std::string(32, 'x') + " --index 1", 1, "does not fit"},
      {"--sn " + std::string(127, 'x') + " --index 0", 1, "0x80070057"},
      {"--serial X --out o.bin --index 0", 2, "--out goes with --image"},
  };
  for (const auto& c : cases) {
    const test::CliRun r = test::RunCli("strings set " + c.args + Bench());
    EXPECT_EQ(r.exit, c.exit) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
  // Camera 0 keeps OLD-1 despite the serial and SN cases aimed at it, and camera 1 keeps its
  // manufacturer after the 32-character one.
  EXPECT_EQ(Camera("--index 0")["serial"], "OLD-1");
  EXPECT_EQ(Camera("--index 1")["manufacturer"], "Old Maker");
}

}  // namespace
}  // namespace zarvex
