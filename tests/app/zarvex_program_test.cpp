// zarvex run headless as a line script runs it: no display variable, a bench for cameras, a
// scratch program directory, and the exit status, standard output, Result.txt and Log.txt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/scratch.h"
#include "station_bench.h"
#include "station_fixture.h"
#include "support/image_builders.h"
#include "support/scratch_dir.h"

namespace zarvex::app {
namespace {

struct ProgramRun {
  int exit = -1;
  std::string out, err;
};

class ZarvexProgramTest : public ::testing::Test {
 protected:
  void UseBench(int cameras) { UseBenchJson(CamerasBench(cameras)); }
  void UseBenchJson(const std::string& json) {
    std::string error;
    bench_ = sim::WriteBenchToScratch(json, &error);
    ASSERT_FALSE(bench_.empty()) << error;
  }
  // Runs in the scratch folder with its own runtime directory, so the single-instance lock is
  // this test's alone.
  ProgramRun Zarvex(const std::string& args) {
    const std::string command = "cd " + home_.path().string() + " && env -u DISPLAY -u WAYLAND_DISPLAY ZARVEX_HOME=" +
                                home_.path().string() + " XDG_RUNTIME_DIR=" + home_.path().string() + " TMPDIR=" + temp_.path().string() +
                                " ZARVEX_BENCH=" + bench_ + " " + ZARVEX_STATION + " " + args + " >" +
                                output_.File("out") + " 2>" + output_.File("err");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output_.Read("out"), output_.Read("err")};
  }
  std::string Home(const std::string& name) const { return home_.Read(name); }
  // The bench camera's flash file, "<bench stem>-<id>.flash" beside the bench.
  std::filesystem::path FlashFile(const std::string& id) const {
    const std::filesystem::path bench(bench_);
    return bench.parent_path() / (bench.stem().string() + "-" + id + ".flash");
  }
  std::string ReadFile(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An image the benches' cameras take.
  std::string WriteImage(const std::string& name) {
    const auto bytes = test::Plain6781Image(test::SampleIdentity(), true).Build();
    return home_.Write(name, std::string(bytes.begin(), bytes.end()));
  }

  testing::ScratchDir home_, output_, temp_;
  std::string bench_;
};

TEST_F(ZarvexProgramTest, UnattendedRunsExitWithTheirResultAndLeaveItInResultTxt) {
  UseBench(2);
  const std::string image = WriteImage("fw.bin");
  struct Case {
    std::string args;
    int exit;
    const char* said;
  };
  // Standard output carries the lines with the system's line ends.
  for (const Case& c : {Case{"/index 9 /d", 31, "\nDevice /index 9 not found.\n"},
                        Case{"/f nothere.bin", 9, "Cannot open : nothere.bin\n"},
                        // The image is loaded only with a camera: an index beyond the list ends first.
                        Case{"/f " + image + " /index 2", 31, "\nDevice /index 2 not found.\n"},
                        Case{"/d /index 1", 0, "Choose 1 : Cam 1 \n"},
                        Case{"/e", 0, "Flash erase finished!\n"}}) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Zarvex(c.args);
    EXPECT_EQ(run.exit, c.exit) << run.out << run.err;
    EXPECT_EQ(Home("Result.txt"), std::to_string(c.exit));
    EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
  }
  // Every line that reached standard output also reached Log.txt, with its time stamp.
  EXPECT_NE(Home("Log.txt").find("] Device /index 9 not found.\r\r\n"), std::string::npos) << Home("Log.txt");
}

TEST_F(ZarvexProgramTest, WithoutCamerasDownloadChecksTheImageFirst) {
  UseBench(0);
  WriteImage("fw.bin");
  ProgramRun run = Zarvex("/f fw.bin");
  EXPECT_EQ(run.exit, 9);
  EXPECT_NE(run.out.find("Can't find VantrelIT Camera.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Fail, please load binary first.\n"), std::string::npos) << run.out;
  run = Zarvex("/e");
  EXPECT_EQ(run.exit, 31);
  EXPECT_EQ(Home("Result.txt"), "31");
}

TEST_F(ZarvexProgramTest, WithoutAnOperationItNeedsTheWindowAndSaysSo) {
  UseBench(1);
  for (const char* args : {"", "fw.bin", "/index 1"}) {
    SCOPED_TRACE(args);
    const ProgramRun run = Zarvex(args);
    EXPECT_EQ(run.exit, 2);
    EXPECT_NE(run.err.find("no display, so no operator window"), std::string::npos) << run.err;
    EXPECT_EQ(Home("Result.txt"), "");
  }
  // /F is an operation; /Index is no option of the station, so the first camera stays selected
  // and its image, the default sf.bin, is missing.
  const ProgramRun run = Zarvex("/Index 1 /F");
  EXPECT_EQ(run.exit, 9);
  EXPECT_NE(run.out.find("Choose 0 : "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Choose 1 : "), std::string::npos);
}

TEST_F(ZarvexProgramTest, CheckToolUpdateHandsTheUpdaterItsDocumentAtStart) {
  UseBench(0);
  for (const char* args : {"/e", ""}) {  // headless or not
    SCOPED_TRACE(args);
    std::filesystem::remove(temp_.File("gup.xml"));
    // The updater, started beside the station, finds nobody at this address and ends quietly.
    home_.Write("reroz.ini", "[Update]\nCheckToolUpdate=0\nServer=http://127.0.0.1:1/q\n");
    Zarvex(args);
    EXPECT_FALSE(std::filesystem::exists(temp_.File("gup.xml")));
    home_.Write("reroz.ini", "[Update]\nCheckToolUpdate=1\nServer=http://127.0.0.1:1/q\n");
    const ProgramRun run = Zarvex(args);
    EXPECT_NE(temp_.Read("gup.xml").find("<InfoUrl>http://127.0.0.1:1/q</InfoUrl>\n"), std::string::npos);
    EXPECT_EQ(run.out.find("update"), std::string::npos) << run.out;
  }
}

TEST_F(ZarvexProgramTest, HeadlessDumpAndEraseWorkOnTheChosenCamera) {
  UseBenchJson(CamerasBench(2, "0x0315", "5308"));
  std::string flash(128 * 1024, '\0');  // the bench's part 17
  for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<char>(i * 13 + (i >> 10));
  for (const char* id : {"c0", "c1"}) std::ofstream(FlashFile(id), std::ios::binary) << flash;

  ProgramRun run = Zarvex("/d /index 1");
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("Save to Dump.bin ok\n"), std::string::npos) << run.out;
  EXPECT_TRUE(Home("Dump.bin") == flash) << Home("Dump.bin").size();

  run = Zarvex("-e -index 1");
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_EQ(Home("Result.txt"), "0");
  EXPECT_EQ(ReadFile(FlashFile("c1")), std::string(flash.size(), '\xFF'));
  EXPECT_TRUE(ReadFile(FlashFile("c0")) == flash);
}

// A line with the shop floor on: the line system drops A123.txt before each run.
class ZarvexDownloadTest : public ZarvexProgramTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home_.path() / "in");
    std::filesystem::create_directories(home_.path() / "out");
    home_.Write("in/A123.txt", "");
  }
  void Settings(const std::string& more = "") {
    home_.Write("setting.ini", "[ShopFloor]\r\nEnable=1\r\nSF_IN=" + home_.File("in") + "\r\nSF_OUT=" +
                                   home_.File("out") + "\r\nReadTxtNameRule=1\r\n" + more);
  }
  bool InputLeft() const { return std::filesystem::exists(home_.path() / "in/A123.txt"); }
  // The second camera is a 5308 whose firmware uses the write-protect pin, held low.
  static std::string ProtectedSecondCamera() {
    return R"({"hostControllers": [{"ports": 8, "attached": [)"
           R"({"port": 1, "camera": {"id": "c0", "chip": "5308", "flash": {"part": 17}}},)"
           R"({"port": 2, "camera": {"id": "c1", "chip": "5308", "firmwareTags": ["FWPO"],)"
           R"( "flash": {"part": 17, "writeProtect": "low"}}}]}]})";
  }
  std::string WriteImageFor5308(const std::string& name) {
    const auto bytes = test::HeaderImage(0x1A, test::SampleIdentity()).Build();
    image_ = std::string(bytes.begin(), bytes.end());
    return home_.Write(name, image_);
  }
  std::string image_;
};

TEST_F(ZarvexDownloadTest, DownloadsToTheChosenCameraAndAnswersTheShopFloor) {
  UseBench(2);
  Settings();
  WriteImage("fw.bin");
  const std::string image = Home("fw.bin");
  const ProgramRun run = Zarvex("/f fw.bin /index 1");
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_EQ(Home("Result.txt"), "0");
  EXPECT_TRUE(InOrder(run.out, {"Choose 1 : Cam 1 ", "Start Download FW\n", "Reset device\n", "Download Success\n"}));
  EXPECT_EQ(Home("out/A123.txt"), "PASS,\r\r\n0,Success\r\r\n");
  EXPECT_FALSE(InputLeft());
  // The camera holds the image, with the flash-mode byte the library sets for its part (0x6010).
  std::string flash = ReadFile(FlashFile("c1"));
  ASSERT_GE(flash.size(), image.size());
  flash[0x6010] = image[0x6010];
  EXPECT_TRUE(flash.compare(0, image.size(), image) == 0);
  EXPECT_TRUE(ReadFile(FlashFile("c0")).empty());
}

TEST_F(ZarvexDownloadTest, AWriteProtectedCameraIsUnlockedWhenAskedAndRefusedOtherwise) {
  UseBenchJson(ProtectedSecondCamera());
  WriteImageFor5308("fw.bin");
  Settings();
  ProgramRun run = Zarvex("/f fw.bin /index 1");
  EXPECT_EQ(run.exit, 1) << run.out;
  EXPECT_NE(run.out.find("*** This device is protected ***"), std::string::npos) << run.out;
  EXPECT_EQ(Home("out/A123.txt"), "NG,E0010,\r\r\n1,Download fail\r\r\n");
  EXPECT_FALSE(InputLeft());

  home_.Write("in/A124.txt", "");
  Settings("[DEBUG]\r\nunlocksf=1\r\n");
  run = Zarvex("/f fw.bin /index 1");
  EXPECT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("Try unlock for you OK\n"), std::string::npos) << run.out;
  EXPECT_EQ(Home("out/A124.txt"), "PASS,\r\r\n0,Success\r\r\n");
  EXPECT_TRUE(ReadFile(FlashFile("c1")).compare(0, image_.size(), image_) == 0);
}

TEST_F(ZarvexDownloadTest, AMissingImageOrCameraLeavesTheInputForTheNextTry) {
  UseBench(2);
  Settings();
  WriteImage("fw.bin");
  for (const auto& [args, exit] : {std::pair<std::string, int>{"/f nothere.bin /index 1", 9}, {"/f fw.bin /index 2", 31}}) {
    SCOPED_TRACE(args);
    const ProgramRun run = Zarvex(args);
    EXPECT_EQ(run.exit, exit) << run.out;
    EXPECT_EQ(Home("Result.txt"), std::to_string(exit));
    EXPECT_TRUE(InputLeft());
    EXPECT_TRUE(ReadFile(FlashFile("c1")).empty());
  }
}

}  // namespace
}  // namespace zarvex::app
