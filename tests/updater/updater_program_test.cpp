// zarvex-update run as the station starts it: the document on standard input, a scratch
// temporary folder and runtime directory, against a loopback server of the test.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/selfupdate/update_document.h"
#include "app/startup/single_instance.h"
#include "support/scratch_dir.h"
#include "updater/loopback_server.h"

namespace zarvex::updater {
namespace {

// exit stays -1 when the updater did not exit normally, for example when a signal ended it.
struct UpdaterRun {
  int exit = -1;
  std::string out, err;
};

// Returns the digest as 64 lowercase hex digits. The 3-byte buffer holds two digits and the
// terminating zero.
std::string Sha256(const std::string& bytes) {
  unsigned char sum[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), sum);
  std::string hex;
  char digit[3];
  for (unsigned char b : sum) {
    std::snprintf(digit, sizeof digit, "%02x", b);
    hex += digit;
  }
  return hex;
}

class UpdaterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"tmp", "run", "bin"}) std::filesystem::create_directories(dir_.path() / folder);
    // The test object must be the sole instance, so that its listener is the station the updater
    // can ask to close.
    ASSERT_EQ(station_.Acquire(), app::SingleInstance::Outcome::kSole);
  }
  // Runs the updater on a document that names `address`, the station's version being 0.1.0.
  UpdaterRun Run(const std::string& address, bool silent = true) {
    app::UpdateDocument document{"0.1.0", "0.1.0", address, "", "/opt/zarvex", silent};
    const std::string input = dir_.Write("gup.xml", app::BuildUpdateDocument(document));
    // ZARVEX_DEBUG is removed, and PATH holds only the test's bin folder, so the only programs
    // found there are those the test writes. The out and err files are overwritten on each run.
    const std::string command = "env -u ZARVEX_DEBUG TMPDIR=" + dir_.File("tmp") + " XDG_RUNTIME_DIR=" +
                                dir_.File("run") + " PATH=" + dir_.File("bin") + " " + ZARVEX_UPDATER + " - <" + input +
                                " >" + dir_.File("out") + " 2>" + dir_.File("err");
    // std::system returns a wait status. A normal exit yields its code, and anything else becomes
    // -1.
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir_.Read("out"), dir_.Read("err")};
  }
  UpdaterRun RunWithAnswer(const std::string& answer, bool silent = true) {
    server_.Answer("/query", answer);
    return Run(server_.Url("/query"), silent);
  }
  // The offer names version 0.10.0, a package on this server and the given digest. Whether that
  // digest matches what the server sends decides the check.
  std::string Offer(const std::string& sha256) const {
    return R"({"version": "0.10.0", "url": ")" + server_.Url("/pkg/zarvex-0.10.0.tar.xz") + R"(", "sha256": ")" +
           sha256 + R"("})";
  }
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "tmp"))
      names.push_back(entry.path().filename().string());
    return names;
  }
  // A quiet failure means exit code 1, no output on either stream, no file left in tmp and no
  // close request to the station.
  void ExpectQuietFailure(const UpdaterRun& run) {
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_FALSE(station_.CloseRequested());
  }

  testing::ScratchDir dir_;
  test::LoopbackServer server_;
  app::SingleInstance station_{{dir_.File("run"), {}}};  // the running station's listener
  // The package is 100003 bytes: 100000 'p' characters followed by "end".
  const std::string package_ = std::string(100000, 'p') + "end";
};

TEST_F(UpdaterProgramTest, NothingNewerDownloadsNothing) {
  // "0.1" counts as equal to the station's 0.1.0, because missing trailing parts compare as zero.
  for (const char* offered : {"0.1.0", "0.1", "0.0.9"}) {
    SCOPED_TRACE(offered);
    const UpdaterRun run = RunWithAnswer(std::string(R"({"version": ")") + offered + "\"}");
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_FALSE(station_.CloseRequested());
  }
  // The server hears the station's version.
  EXPECT_EQ(server_.Requests().back(), "/query?version=0.1.0");
}

TEST_F(UpdaterProgramTest, ANewerVersionIsDownloadedCheckedReportedAndTheStationAskedToClose) {
  server_.Answer("/pkg/zarvex-0.10.0.tar.xz", package_);
  const UpdaterRun run = RunWithAnswer(Offer(Sha256(package_)));
  EXPECT_EQ(run.exit, 0) << run.err;
  const std::string path = dir_.File("tmp") + "/zarvex-0.10.0.tar.xz";
  EXPECT_EQ(run.out, path + "\n");
  EXPECT_EQ(dir_.Read("tmp/zarvex-0.10.0.tar.xz"), package_);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{"zarvex-0.10.0.tar.xz"});  // no scratch file left
  EXPECT_TRUE(station_.CloseRequested());
}

TEST_F(UpdaterProgramTest, WithoutSilentModeTheOperatorGetsANotification) {
  server_.Answer("/pkg/zarvex-0.10.0.tar.xz", package_);
  const std::string path = dir_.File("tmp") + "/zarvex-0.10.0.tar.xz";
  // No notifier on the PATH: standard output instead.
  EXPECT_EQ(RunWithAnswer(Offer(Sha256(package_)), false).out, path + "\n");
  // The script writes its second argument next to itself as notify-send.said, so the test can look
  // for the package path in the notification.
  const std::string notifier = dir_.Write("bin/notify-send", "#!/bin/sh\necho \"$2\" > \"$0.said\"\n");
  // Setting owner_all makes the script executable; these permissions replace the ones the file was
  // created with.
  std::filesystem::permissions(notifier, std::filesystem::perms::owner_all);
  const UpdaterRun run = RunWithAnswer(Offer(Sha256(package_)), false);
  EXPECT_EQ(run.exit, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(dir_.Read("bin/notify-send.said").find(path), std::string::npos);
}

TEST_F(UpdaterProgramTest, APackageWithAnotherSha256IsRemovedAndTheStationLeftAlone) {
  // The served bytes carry a suffix, so their digest differs from the one offered.
  server_.Answer("/pkg/zarvex-0.10.0.tar.xz", package_ + "tampered");
  ExpectQuietFailure(RunWithAnswer(Offer(Sha256(package_))));
}

TEST_F(UpdaterProgramTest, AnUnreachableServerOrAnUnusableAnswerFailsQuietly) {
  // ClosedPort binds a port and closes it again, so the connection is refused.
  ExpectQuietFailure(Run("http://127.0.0.1:" + std::to_string(test::LoopbackServer::ClosedPort()) + "/query"));
  ExpectQuietFailure(Run(server_.Url("/missing")));  // 404
  for (const std::string& answer :
       {std::string("<html>busy</html>"), std::string(R"({"version": 2})"), std::string(R"({"version": "0.x"})"),
        std::string(R"({"version": "1.0"})"),                              // newer, but no package
        Offer("abc"),                                                      // no SHA-256
        R"({"version": "1.0", "url": "file:///etc/passwd", "sha256": ")" + Sha256("") + "\"}",
        Offer(Sha256(package_))}) {  // the package itself is missing
    // Answers registered earlier in this test remain. The package path is never answered here, so
    // the last case gets a 404 on download.
    SCOPED_TRACE(answer);
    ExpectQuietFailure(RunWithAnswer(answer));
  }
}

}  // namespace
}  // namespace zarvex::updater
