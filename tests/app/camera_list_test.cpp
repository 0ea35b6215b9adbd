// The camera list on benches: how many are listed, which one is selected and what its panel
// shows, the one camera at a location, the device set's verdict and AutoDL's decision.
#include "app/cameras/camera_list.h"

#include <gtest/gtest.h>

#include "app/reporting/result_files.h"
#include "station_bench.h"
#include "station_fixture.h"
#include "support/bench_fixture.h"
#include "support/image_builders.h"

namespace zarvex::app {
namespace {

// Each test opens a bench through BenchRig and builds a CameraList from the shared settings and
// log, so a case changes settings_ before it constructs its list.
class CameraListTest : public StationDirTest, public test::BenchRig {
 protected:
  std::string Log() const { return log_.Pane(); }
  ToolSettings settings_;
  StationLog log_;
};

// Cameras on the bench, cameras the list should hold, and the text that the log must contain.
struct BenchCase {
  int attached;
  int listed;
  const char* found;
};

TEST_F(CameraListTest, ListsAtMostFiveAndSelectsTheFirst) {
  // Six attached cameras still list five, and the count message says "camera" even for several;
  // with none, the controls stay off and nothing is current.
  for (const BenchCase& c : {BenchCase{0, 0, "Can't find VantrelIT Camera.\r\n"},
                             BenchCase{1, 1, "1 VantrelIT camera found.\r\n"},
                             BenchCase{5, 5, "5 VantrelIT camera found.\r\n"},
                             BenchCase{6, 5, "5 VantrelIT camera found.\r\n"}}) {
    SCOPED_TRACE(c.attached);
    OpenBench(CamerasBench(c.attached));
    log_.Clear();
    CameraList list(settings_, log_);
    list.Enumerate();
    EXPECT_EQ(list.Listed(), c.listed);
    EXPECT_NE(Log().find(c.found), std::string::npos) << Log();
    EXPECT_EQ(list.ControlsEnabled(), c.listed > 0);
    EXPECT_EQ(list.Current() != nullptr, c.listed > 0);
    if (c.listed) {
      // The readout belongs to the first listed name, which shows that position 0 is selected.
      EXPECT_STREQ(list.Readout().identity.friendlyName, list.Names()[0].c_str());
    }
  }
}

TEST_F(CameraListTest, SelectionReadsOutThatCameraAndIgnoresPositionsOutsideTheList) {
  OpenBench(CamerasBench(6));
  CameraList list(settings_, log_);
  list.Enumerate();
  ASSERT_EQ(list.Listed(), 5);
  // The positions come out of order, so each selection has to replace the previous readout.
  for (int position : {3, 4, 0}) {
    ASSERT_TRUE(list.Select(position));
    EXPECT_EQ(list.SelectedPosition(), position);
    EXPECT_STREQ(list.Readout().identity.friendlyName, list.Names()[static_cast<size_t>(position)].c_str());
  }
  list.Select(2);
  const uint8_t port = list.Readout().identity.port;
  // Positions below 0, or at or past the five listed, are refused and leave camera 2 selected with
  // its readout unchanged.
  for (int outside : {-1, 5, 6}) EXPECT_FALSE(list.Select(outside));
  EXPECT_EQ(list.SelectedPosition(), 2);
  EXPECT_EQ(list.Readout().identity.port, port);
  EXPECT_NE(list.Readout().chipCode, 0);
  EXPECT_NE(list.Readout().flashType, 0);
  EXPECT_EQ(list.Readout().product, list.Names()[2]);
  // Selecting logs the position, the name and the camera's ids in this layout.
  EXPECT_NE(Log().find("Choose 2 : " + list.Names()[2] + " \r\n\tVid=0x"), std::string::npos) << Log();
}

TEST_F(CameraListTest, ByLocationOpensOnlyThatCamera) {
  OpenBench(CamerasBench(3));
  int count = 0;
  // The finder supplies the third camera's location without going through CameraList, so the list
  // can be checked against it.
  ASSERT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  DeviceLocation third;
  ASSERT_EQ(m_cam_finder::Listed_Camera_Location(2, &third), 0);

  CameraList list(settings_, log_);
  list.SetLocation(third.location);
  list.Enumerate();
  // With a location set, only the camera there is listed, and its readout carries that location
  // and port.
  ASSERT_EQ(list.Listed(), 1);
  EXPECT_STREQ(list.Readout().identity.location, third.location);
  EXPECT_EQ(list.Readout().identity.port, third.port);
  EXPECT_NE(Log().find("VantrelIT camera found.\r\n"), std::string::npos);

  CameraList nowhere(settings_, log_);
  // A location that no bench camera has gives an empty list and the not-found message.
  nowhere.SetLocation("Port_#0099.Hub_#0042");
  nowhere.Enumerate();
  EXPECT_EQ(nowhere.Listed(), 0);
  EXPECT_FALSE(nowhere.ControlsEnabled());
  EXPECT_NE(Log().find("Can't find VantrelIT Camera.\r\n"), std::string::npos);
}

TEST_F(CameraListTest, ForcedFlashTypeIsNotAskedOfTheCamera) {
  OpenBench(CamerasBench(1));
  settings_.sfType = 0x12;
  CameraList list(settings_, log_);
  list.Enumerate();
  // With sfType forced to 0x12, the readout's flash type is expected to be 0x3D, without the
  // camera being asked.
  EXPECT_EQ(list.Readout().flashType, 0x3D);
}

// Writes an image that identifies with this bcdDevice into the program directory.
std::string WriteImage(testing::ScratchDir& dir, const std::string& name, uint16_t bcd) {
  // The image identifies with bcd as its release, which the tests compare with the bench camera's
  // 0x0315.
  const auto bytes = test::PlainB701Image(test::SampleIdentity(0x1D6B, 0x0102, bcd)).Build();
  return dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

TEST_F(CameraListTest, DeviceSetDecidesWhetherTheCameraIsAllowedAndWhichImageItGets) {
  OpenBench(CamerasBench(1, "0x0315"));
  // The image's release, 0x0999, differs from the camera's 0x0315, so a loaded image with that bcd
  // shows that it came from the device set entry.
  const std::string image = WriteImage(dir_, "line.bin", 0x0999);
  settings_.findDeviceInSet = 1;
  struct Case {
    const char* name;
    std::vector<DeviceSetEntry> set;
    bool matched;
    int result;
  };
  uint32_t vid = 0, pid = 0;
  {
    CameraList probe(settings_, log_);
    probe.Enumerate();
    vid = probe.Readout().identity.VID;
    pid = probe.Readout().identity.PID;
  }
  // A missing entry or a different PID rejects the camera. An entry whose release fields are not
  // 0x0315 still matches. A matching entry whose image is absent matches but fails with code 9,
  // which is also written to Result.txt.
  for (const Case& c : {Case{"no entry", {}, false, 0},
                        Case{"other product", {{vid, pid + 1, 0, 0, image}}, false, 0},
                        Case{"wildcard release", {{vid, pid, 0x03F5, 0x0010, image}}, true, 0},
                        Case{"image missing", {{vid, pid, 0, 0, "nothere.bin"}}, true, 9}}) {
    SCOPED_TRACE(c.name);
    settings_.deviceSet = c.set;
    log_.Clear();
    CameraList list(settings_, log_);
    list.Enumerate();
    EXPECT_EQ(list.DeviceMatched(), c.matched);
    EXPECT_EQ(list.ControlsEnabled(), c.matched);
    EXPECT_EQ(Log().find("*** This device not match ***") != std::string::npos, !c.matched) << Log();
    EXPECT_EQ(list.ResultCode(), c.result);
    // The image loads only for a match without an error.
    EXPECT_EQ(list.Image().Loaded(), c.matched && c.result == 0);
    if (c.result) {
      EXPECT_EQ(dir_.Read("Result.txt"), "9");
      EXPECT_NE(Log().find("Cannot open : nothere.bin\r\n"), std::string::npos);
    }
    if (list.Image().Loaded()) {
      EXPECT_EQ(list.Image().identity.bcd, 0x0999);
    }
  }
}

class RecordingAutoDownload : public AutoDownload {
 public:
  // Counts the up-to-date reports and keeps each requested delay instead of starting a download.
  void DeviceUpToDate() override { ++upToDate; }
  void StartDownloadAfter(uint32_t milliseconds) override { delays.push_back(milliseconds); }
  int upToDate = 0;
  std::vector<uint32_t> delays;
};

TEST_F(CameraListTest, AutoDownloadStartsOnlyForAnotherRelease) {
  OpenBench(CamerasBench(1, "0x0315"));
  struct Case {
    uint16_t imageBcd;
    int autoExecute;
    int upToDate;
    size_t started;
  };
  // An image with the camera's own release is reported up to date. Another release schedules one
  // download 1000 ms later when autoExecute is 0; with autoExecute 1, neither call happens.
  for (const Case& c : {Case{0x0315, 0, 1, 0}, Case{0x0316, 0, 0, 1}, Case{0x0316, 1, 0, 0}}) {
    SCOPED_TRACE(c.imageBcd);
    settings_.autoDl = 1;
    settings_.autoExecute = c.autoExecute;
    RecordingAutoDownload autoDownload;
    CameraList list(settings_, log_);
    list.SetImagePath(WriteImage(dir_, "sf.bin", c.imageBcd));
    list.SetAutoDownload(&autoDownload);
    list.Enumerate();
    EXPECT_EQ(autoDownload.upToDate, c.upToDate);
    ASSERT_EQ(autoDownload.delays.size(), c.started);
    if (c.started) {
      EXPECT_EQ(autoDownload.delays[0], 1000u);
    }
  }
}

}  // namespace
}  // namespace zarvex::app
