// zarvex-cli image: identity of a generated image, and the envelope sealed, opened and damaged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex {
namespace {

struct ImageCliRun {
  int exit = -1;
  std::string out, err;
};

ImageCliRun ImageCli(const testing::ScratchDir& dir, const std::string& args) {
  std::string command = std::string(ZARVEX_CLI) + " image " + args + " >" + dir.File("out") + " 2>" + dir.File("err");
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.Read("out"), dir.Read("err")};
}

TEST(CliImage, InfoSealOpenRoundTripAndADamagedEnvelope) {
  testing::ScratchDir dir;
  const auto bytes = test::FamHPrefixedImage(test::SampleIdentity()).bytes();
  dir.Write("plain.bin", std::string(bytes.begin(), bytes.end()));

  ImageCliRun plain = ImageCli(dir, "info --json " + dir.File("plain.bin"));
  ASSERT_EQ(plain.exit, 0) << plain.err;
  auto info = nlohmann::json::parse(plain.out);
  EXPECT_EQ(info["envelope"], "none");
  EXPECT_EQ(info["vid"], "0x1D6B");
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

// An empty file is an image of no bytes: it has no identity and no envelope, and it seals
// and opens like any other; it is neither a bad argument nor a damaged envelope.
TEST(CliImage, AnEmptyFileIsAnImageWithoutIdentity) {
  testing::ScratchDir dir;
  dir.Write("empty.bin", "");
  const ImageCliRun info = ImageCli(dir, "info --json " + dir.File("empty.bin"));
  EXPECT_NE(info.exit, 0);
  const auto json = nlohmann::json::parse(info.out);
  EXPECT_EQ(json["envelope"], "none");
  EXPECT_EQ(json["status"], "0x80004002");
  EXPECT_EQ(json["layout"]["payloadLength"], 0);

  const ImageCliRun open = ImageCli(dir, "open " + dir.File("empty.bin") + " " + dir.File("x.bin"));
  EXPECT_NE(open.exit, 0);
  EXPECT_NE(open.err.find("has no envelope"), std::string::npos) << open.err;

  ASSERT_EQ(ImageCli(dir, "seal " + dir.File("empty.bin") + " " + dir.File("sealed.bin")).exit, 0);
  ASSERT_EQ(ImageCli(dir, "open " + dir.File("sealed.bin") + " " + dir.File("opened.bin")).exit, 0);
  EXPECT_EQ(dir.Read("opened.bin"), "");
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
