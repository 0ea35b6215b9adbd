// The JSON of every command has the keys and types that docs/cli.md shows: each documented
// example is parsed and compared with what the command prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "cli/cli_run.h"
#include "sim/scratch.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using nlohmann::json;

// The example under "<!-- json: NAME -->" in docs/cli.md.
json DocumentedShape(const std::string& name) {
  // The documentation is found through this environment variable. When it is unset, the failure is
  // recorded and the current directory is tried, so the marker check below fails too.
  const char* source = std::getenv("ZARVEX_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::ifstream in(std::string(source ? source : ".") + "/docs/cli.md");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto marker = doc.find("<!-- json: " + name + " -->");
  EXPECT_NE(marker, std::string::npos) << name << " is not documented";
  // A null return makes ExpectShape accept anything, so a missing marker is reported once, here.
  if (marker == std::string::npos) return json();
  // Eight is the length of the opening fence "```json\n", so the example starts just after it.
  const auto begin = doc.find("```json\n", marker) + 8;
  // The example runs up to the next fence after it.
  return json::parse(doc.substr(begin, doc.find("```", begin) - begin));
}

// A set, so the order of keys in the output does not matter when the key sets are compared.
std::set<std::string> Keys(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// Same keys and types (every item of an array like the documented first); a documented null stands for a value the command may leave null, and
// documented numbers are integers.
void ExpectShape(const json& documented, const json& actual, const std::string& where) {
  // A documented null accepts any value, including an object or array left unchecked.
  if (documented.is_null()) return;
  if (documented.is_object()) {
    ASSERT_TRUE(actual.is_object()) << where << ": " << actual;
    // ASSERT ends only this call, on a mismatch, so the checks below do not run against keys that
    // are not there.
    ASSERT_EQ(Keys(actual), Keys(documented)) << where;
    for (const auto& [key, value] : documented.items()) ExpectShape(value, actual[key], where + "." + key);
  } else if (documented.is_array()) {
    ASSERT_TRUE(actual.is_array()) << where << ": " << actual;
    // Every item of the output is held to the first documented item, so an empty output array
    // passes without any checks.
    for (const auto& item : actual) ExpectShape(documented.front(), item, where + "[]");
  } else if (documented.is_number()) {
    // An integer is required even where the example shows a number, so a floating-point value in
    // the output fails.
    EXPECT_TRUE(actual.is_number_integer()) << where << ": " << actual;
  } else {
    // Strings and booleans are compared by type name only, not by value.
    EXPECT_EQ(actual.type_name(), std::string(documented.type_name())) << where << ": " << actual;
  }
}

// The exit code defaults to success; the error cases pass 1 or 2. json::parse throws when the
// output is not JSON, and that throw fails the test.
void ExpectDocumented(const std::string& shape, const std::string& args, int exit = 0) {
  const test::CliRun r = test::RunCli(args);
  EXPECT_EQ(r.exit, exit) << args << "\n" << r.err;
  ExpectShape(DocumentedShape(shape), json::parse(r.out), shape);
}

class CliJsonShape : public test::DemoBenchTest {
 protected:
  testing::ScratchDir dir_;
};

TEST_F(CliJsonShape, CameraCommands) {
  // The list is checked on its own first, because an empty cameras array would pass ExpectShape
  // unchecked.
  const test::CliRun list = test::RunCli("list --json --bench " + bench_);
  ASSERT_EQ(list.exit, 0) << list.err;
  ASSERT_FALSE(json::parse(list.out)["cameras"].empty());
  ExpectShape(DocumentedShape("list"), json::parse(list.out), "list");
  ExpectDocumented("info", "info --json --index 5 --bench " + bench_);
  // The register and sensor commands all share the "reg" shape.
  ExpectDocumented("reg", "reg get 0x20FF --json --bench " + bench_);
  ExpectDocumented("reg", "reg set 0x1234 0x12 --json --bench " + bench_);
  ExpectDocumented("reg", "sensor get 0x3000 --json --bench " + bench_);
  ExpectDocumented("strings-camera", "strings --json --index 5 --bench " + bench_);
  ExpectDocumented("reset", "reset --json --index 11 --bench " + bench_);
}

TEST_F(CliJsonShape, FlashCommands) {
  const std::string camera = " --json --location Port_#0004.Hub_#0001 --bench " + bench_;  // the 5302
  ExpectDocumented("dump", "dump " + dir_.File("dump.bin") + camera);
  // The dump just made is reused. Flipping byte 7 gives verify a difference to report, hence exit
  // 1.
  std::string image = dir_.Read("dump.bin");
  image[7] = static_cast<char>(~image[7]);
  ExpectDocumented("verify", "verify " + dir_.Write("differ.bin", image) + camera, 1);
  // The 5307 has a write-protect pin and a readable status register: no field is left null.
  ExpectDocumented("protect", "protect --json --location Port_#0002.Hub_#0003 --bench " + bench_);
  ExpectDocumented("erase", "erase --json --location Port_#0001.Hub_#0003 --bench " + bench_);  // the 5306
  const auto fw = test::HeaderImage(0x17, test::SampleIdentity()).bytes();
  ExpectDocumented("download", "download --json --camera-serial c5304 --bench " + bench_ + " " +
                                   dir_.Write("fw.bin", std::string(fw.begin(), fw.end())));
}

TEST_F(CliJsonShape, FileCommands) {
  const auto bytes = test::FamHPrefixedImage(test::SampleIdentity()).bytes();
  const std::string image = dir_.Write("fw.bin", std::string(bytes.begin(), bytes.end()));
  ExpectDocumented("image-info", "image info --json " + image);
  ExpectDocumented("image-seal", "image seal --json " + image + " " + dir_.File("sealed.bin"));
  // "open" prints the same shape as "seal".
  ExpectDocumented("image-seal", "image open --json " + dir_.File("sealed.bin") + " " + dir_.File("opened.bin"));
  ExpectDocumented("strings", "strings --json --image " + image);
  ExpectDocumented("strings-set", "strings set --json --manufacturer M --product P --serial S --sn SN-1 --image " + image +
                                      " --out " + dir_.File("strings.bin"));
  ExpectDocumented("flash-seal",
                   "flash seal --json " + dir_.Write("part.ini", test::kFlashDescription) + " " + dir_.File("part.dat"));
}

TEST_F(CliJsonShape, Errors) {
  // An unknown location is a status error with exit 1.
  ExpectDocumented("error-status", "reg get 0x20FF --json --location nowhere --bench " + bench_, 1);
  ExpectDocumented("error-file", "image info --json " + dir_.File("missing.bin"), 1);
  // An unknown command exits 2, while an unknown camera serial exits 1. Both print the same
  // "error" shape.
  ExpectDocumented("error", "frobnicate --json", 2);
  ExpectDocumented("error", "info --json --camera-serial nobody --bench " + bench_, 1);
}

}  // namespace
}  // namespace zarvex
