// zarvex-cli image: identity of a generated image, and the envelope sealed, opened and damaged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "zarvex/image.h"
#include "cli/cli_run.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

using ImageCliRun = test::CliRun;

ImageCliRun ImageCli(const testing::ScratchDir&, const std::string& args) { return test::RunCli("image " + args); }

TEST(CliImage, InfoSealOpenRoundTripAndADamagedEnvelope) {
  testing::ScratchDir dir;
  const auto bytes = test::FamHPrefixedImage(test::SampleIdentity()).bytes();
  dir.Write("plain.bin", std::string(bytes.begin(), bytes.end()));

  ImageCliRun plain = ImageCli(dir, "info --json " + dir.File("plain.bin"));
  ASSERT_EQ(plain.exit, 0) << plain.err;
  auto info = nlohmann::json::parse(plain.out);
  EXPECT_EQ(info["envelope"], "none");
  EXPECT_EQ(info["vid"], 0x1D6B);
  EXPECT_EQ(info["manufacturer"], "Acme Optics");
  EXPECT_EQ(info["serial"], "SN0042");

  ASSERT_EQ(ImageCli(dir, "seal " + dir.File("plain.bin") + " " + dir.File("sealed.bin")).exit, 0);
  EXPECT_NE(dir.Read("sealed.bin"), dir.Read("plain.bin"));
  ImageCliRun sealed = ImageCli(dir, "info --json " + dir.File("sealed.bin"));
  ASSERT_EQ(sealed.exit, 0) << sealed.err;
  auto sealedInfo = nlohmann::json::parse(sealed.out);
  EXPECT_EQ(sealedInfo["envelope"], "valid");
  EXPECT_EQ(sealedInfo["imageCode"], info["imageCode"]);
  EXPECT_EQ(sealedInfo["product"], "Line Cam 2");

  ASSERT_EQ(ImageCli(dir, "open " + dir.File("sealed.bin") + " " + dir.File("opened.bin")).exit, 0);
  EXPECT_EQ(dir.Read("opened.bin"), dir.Read("plain.bin"));

  std::string damaged = dir.Read("sealed.bin");
  damaged[damaged.size() / 2] ^= 0x01;
  dir.Write("damaged.bin", damaged);
  ImageCliRun bad = ImageCli(dir, "open " + dir.File("damaged.bin") + " " + dir.File("x.bin"));
  EXPECT_NE(bad.exit, 0);
  EXPECT_NE(bad.err.find("0x8000FFFF"), std::string::npos) << bad.err;
  ImageCliRun badInfo = ImageCli(dir, "info --json " + dir.File("damaged.bin"));
  EXPECT_EQ(nlohmann::json::parse(badInfo.out)["envelope"], "damaged");

  ImageCliRun missing = ImageCli(dir, "info " + dir.File("nope.bin"));
  EXPECT_NE(missing.exit, 0);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

// An empty file is an image of no bytes: "info" says it has no identity, "open" that it has
// no envelope, and "seal" refuses it as empty (sealing it would only hide the mistake).
TEST(CliImage, AnEmptyFileIsAnImageWithoutIdentityAndIsNotSealed) {
  testing::ScratchDir dir;
  dir.Write("empty.bin", "");
  const ImageCliRun info = ImageCli(dir, "info --json " + dir.File("empty.bin"));
  EXPECT_EQ(info.exit, 1);
  const auto json = nlohmann::json::parse(info.out);
  EXPECT_EQ(json["envelope"], "none");
  EXPECT_EQ(json["status"], "0x80004002");
  EXPECT_EQ(json["layout"]["payloadLength"], 0);

  const ImageCliRun open = ImageCli(dir, "open " + dir.File("empty.bin") + " " + dir.File("x.bin"));
  EXPECT_EQ(open.exit, 1);
  EXPECT_NE(open.err.find("has no envelope"), std::string::npos) << open.err;

  const ImageCliRun seal = ImageCli(dir, "seal " + dir.File("empty.bin") + " " + dir.File("sealed.bin"));
  EXPECT_EQ(seal.exit, 1);
  EXPECT_NE(seal.err.find("empty.bin is empty"), std::string::npos) << seal.err;
  EXPECT_EQ(seal.err.find("envelope"), std::string::npos) << seal.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("sealed.bin")));
}

// "seal" writes only what "open" accepts: the largest payload whose envelope stays within the
// image limit seals and opens again; one byte more is refused before anything is written.
TEST(CliImage, SealRefusesAPayloadWhoseEnvelopeOpenWouldRefuse) {
  testing::ScratchDir dir;
  const size_t largest = kMaxImageSize - envelope::kHeaderSize;  // a whole number of cipher blocks
  for (size_t size : {largest, largest + 1}) {
    std::filesystem::resize_file(dir.Write("payload.bin", "\x12"), size);
    std::filesystem::remove(dir.File("sealed.bin"));
    const ImageCliRun seal = ImageCli(dir, "seal " + dir.File("payload.bin") + " " + dir.File("sealed.bin"));
    if (size == largest) {
      ASSERT_EQ(seal.exit, 0) << seal.err;
      const ImageCliRun open = ImageCli(dir, "open " + dir.File("sealed.bin") + " " + dir.File("opened.bin"));
      EXPECT_EQ(open.exit, 0) << open.err;
      EXPECT_EQ(std::filesystem::file_size(dir.File("opened.bin")), size);
    } else {
      EXPECT_EQ(seal.exit, 1);
      EXPECT_NE(seal.err.find("would seal to"), std::string::npos) << seal.err;
      EXPECT_FALSE(std::filesystem::exists(dir.File("sealed.bin")));
    }
  }
}

// Files the tool reads whole: only regular files within the limit, refused in the system's
// own words before anything is read, and as a JSON object with the file and errno.
TEST(CliImage, UnreadableFilesAreRefusedInTheSystemsWords) {
  testing::ScratchDir dir;
  std::filesystem::resize_file(dir.Write("huge.bin", ""), kMaxImageSize + 1);
  std::filesystem::create_directory(dir.File("folder.bin"));
  struct Case {
    std::string file;
    const char* says;
    int error;
  };
  for (const Case& c : {Case{dir.File("missing.bin"), "No such file or directory", ENOENT},
                        Case{dir.File("folder.bin"), "Is a directory", EISDIR},
                        Case{"/dev/zero", "not a regular file", 0},
                        Case{dir.File("huge.bin"), "larger than 64 MiB", 0}}) {
    for (const char* command : {"info", "seal", "open"}) {
      const std::string args = std::string(command) + " " + c.file + (std::string(command) == "info" ? "" : " " + dir.File("out.bin"));
      const ImageCliRun run = ImageCli(dir, args + " --json");
      EXPECT_EQ(run.exit, 1) << args;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << args << ": " << run.err;
      const auto error = nlohmann::json::parse(run.out);
      EXPECT_EQ(error["file"], c.file) << args;
      EXPECT_EQ(error["errno"], c.error) << args;
      EXPECT_NE(error["error"].get<std::string>().find(c.says), std::string::npos) << run.out;
    }
  }
}

// The layout as text: nested parts indented, slots numbered, a missing structure "none". The
// key column is 20 wide so that scripts can cut it.
TEST(CliImage, InfoPrintsTheLayoutAsIndentedText) {
  testing::ScratchDir dir;
  auto bytes = test::FamHPrefixedImage(test::SampleIdentity(), 1).Build();
  std::fill(bytes.begin() + 12 + 12, bytes.begin() + 12 + 44, 0xFF);  // slot 0's hash erased
  dir.Write("prefixed.bin", std::string(bytes.begin(), bytes.end()));
  const ImageCliRun run = ImageCli(dir, "info " + dir.File("prefixed.bin"));
  ASSERT_EQ(run.exit, 0) << run.err;
  for (const char* line : {"Image code:      q\n", "Layout:\n  format:              prefixed\n",
                           "  fwTypeName:          Ext secure mode\n", "  prefix:\n    extVersion:          0x00000105\n",
                           "    slots 0:\n      version:             0x00010002\n", "      hashValid:           false\n",
                           "    slots 1:\n", "  codeOffset:          0x20000\n", "  attributeRecord:     none\n",
                           "  stringIndexes:\n    manufacturer:        none\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
  }
}

}  // namespace
}  // namespace zarvex
