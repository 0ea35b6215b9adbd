// The library end to end over both backends: each scenario runs on the bench backend and on
// the Linux backend over the kernel stand-in built from the same bench, checks itself, and
// writes a transcript of what the library saw; both transcripts must be the same. Identity
// texts (hub ids, location texts) differ by design and stay out of the transcripts; their
// use (opening by location and by hub and port) is checked instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "camera/base/spi_chip_select.h"
#include "camera/chip/core.h"
#include "camera/link/ext_node.h"
#include "platform/notify.h"
#include "platform/os/clock.h"
#include "platform/os/status_detail.h"
#include "platform/services.h"
#include "backends/linux/backend_rig.h"
#include "support/image_builders.h"
#include "zarvex/camera.h"

namespace zarvex::test {
namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

std::string Describe(const DeviceLocation& l) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04X:%04X rev %04X port %u mi %u", l.VID, l.PID, l.REV, l.port, l.MI);
  return buf;
}

// Every listed camera: chip, flash part and place.
std::string ListCameras(BackendRig&) {
  std::string t;
  int count = 0;
  EXPECT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  EXPECT_GT(count, 1);
  for (int i = 0; i < count; ++i) {
    camera cam;
    const Status s = cam.VantrelCam_Init_IC('e', i);
    char chip = 0, name[32] = {};
    uint8_t flash = 0;
    DeviceLocation where;
    if (s == 0) {
      cam.Get_ASICType(&chip);
      cam.Get_FlashType(&flash);
      cam.Get_FlashTypeName(flash, name);
      cam.Get_information_OS(&where);
    }
    t += std::to_string(i) + ": " + Hex(static_cast<uint32_t>(s)) + " chip " + chip + " flash " + name + " " +
         Describe(where) + "\n";
  }
  return t;
}

// Each camera's place and USB strings, and opening it again by its location text and by its
// hub and port.
std::string CameraInfo(BackendRig&) {
  std::string t;
  int count = 0;
  EXPECT_EQ(m_cam_finder::Howmany_Vantrel_Camera(&count), 0);
  EXPECT_GT(count, 1);
  for (int i = 0; i < count; ++i) {
    DeviceLocation where;
    char manufacturer[64] = {}, product[64] = {}, serial[64] = {};
    {
      camera cam;
      EXPECT_EQ(cam.VantrelCam_Init_IC('e', i), 0);
      EXPECT_EQ(cam.Get_information_OS(&where), 0);
      EXPECT_EQ(cam.GetDescriptorString(manufacturer, product, serial), 0);
    }
    EXPECT_NE(where.hubId[0], '\0');
    EXPECT_NE(where.location[0], '\0');
    t += Describe(where) + " \"" + manufacturer + "\" \"" + product + "\" \"" + serial + "\"\n";
    for (int way = 0; way < 2; ++way) {
      camera again;
      const Status s = way == 0 ? again.VantrelCam_Init_Location(where.location)
                                : again.VantrelCam_Init_Hub_Port(where.hubId, where.port);
      DeviceLocation found;
      if (s == 0) again.Get_information_OS(&found);
      EXPECT_EQ(Describe(found), Describe(where)) << (way == 0 ? where.location : where.hubId);
      t += std::string(way == 0 ? "  by location " : "  by hub and port ") + Hex(static_cast<uint32_t>(s)) + "\n";
    }
  }
  return t;
}

// A chip register read and a sensor register written and read back.
std::string Registers(BackendRig& rig) {
  camera cam;
  EXPECT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  uint8_t id = 0;
  uint16_t back = 0;
  const Status get = cam.GetRegister(0x20FF, &id);
  const Status set = cam.SetSensorRegister(0x0012, 0xBEEF);
  const Status sensor = cam.GetSensorRegister(0x0012, &back);
  EXPECT_EQ(get | set | sensor, 0);
  EXPECT_EQ(back, 0xBEEF);
  EXPECT_EQ(id, rig.Bench().WithCamera(0, [](sim::SimCamera& c) { return c.Register(0x20FF); }));
  return Hex(static_cast<uint32_t>(get)) + " " + Hex(id) + " " + Hex(static_cast<uint32_t>(set)) + " " +
         Hex(static_cast<uint32_t>(sensor)) + " " + Hex(back) + "\n";
}

// The flash engines bound to the listed camera as the camera open binds them.
struct FlashBinding {
  Status Bind(sim::Bench& bench) {
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    if (platform::GetServices().capture->EnumerateVideoInputs(&inputs) != 0 || inputs.empty()) return status::kFail;
    if (Status s = inputs[0]->BindFilter(&filter)) return s;
    filter->QueryKsControl(&control);
    filter->QueryTopology(&topology);
    ext = std::make_unique<ExtDevice>(control);
    context.Device().pExt = ext.get();
    ext->ChipCode = static_cast<uint8_t>(bench.Config(0).chip.family);
    SetSpiChipSelectLevel(bench.Config(0).chip.chipSelectLevel);
    return ext->BindXU(topology.get(), 2, 2);
  }
  std::shared_ptr<platform::CaptureFilter> filter;
  std::shared_ptr<platform::KsControl> control;
  std::shared_ptr<platform::KsTopology> topology;
  std::unique_ptr<ExtDevice> ext;
  core context;
};

constexpr uint8_t kFlashType = 30;
constexpr uint32_t kImageSize = 64 * 1024;

std::vector<uint8_t> Image() {
  std::vector<uint8_t> image(kImageSize);
  for (uint32_t i = 0; i < kImageSize; ++i) image[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  return image;
}

// An image written into the flash and read back; the camera sees the same requests either way.
std::string FlashRoundTrip(BackendRig& rig) {
  FlashBinding b;
  EXPECT_EQ(b.Bind(rig.Bench()), 0);
  const std::vector<uint8_t> image = Image();
  std::vector<uint8_t> back(kImageSize);
  const Status write = b.context.BasicDownloadSF(image, kFlashType, 0, kImageSize, nullptr, nullptr, nullptr);
  const Status read = b.context.BasicUploadSF(back, kFlashType, 0, kImageSize, nullptr);
  EXPECT_EQ(write | read, 0);
  EXPECT_EQ(back, image);
  const std::vector<uint8_t> flash = rig.Bench().FlashContents(0);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  const uint64_t requests = rig.Bench().WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  return Hex(static_cast<uint32_t>(write)) + " " + Hex(static_cast<uint32_t>(read)) + " same " +
         std::to_string(back == image) + " requests " + std::to_string(requests) + "\n";
}

// The camera leaves and comes back on the same port: the notifications name its device path,
// and the hub and port read before it left find it again.
std::string Reenumeration(BackendRig& rig) {
  std::mutex mutex;
  std::vector<std::string> events;
  platform::GetServices().notifier->Subscribe([&](platform::DeviceChange change, const std::string& path) {
    std::lock_guard<std::mutex> l(mutex);
    events.push_back((change == platform::DeviceChange::Arrived ? "arrived " : "removed ") + path);
  });
  DeviceLocation before;
  {
    camera cam;
    EXPECT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
    EXPECT_EQ(cam.Get_information_OS(&before), 0);
  }
  rig.Bench().Disconnect(0);
  int gone = -1;
  m_cam_finder::Howmany_Vantrel_Camera(&gone);
  rig.Bench().Reconnect(0);
  camera again;
  const Status s = again.VantrelCam_Init_Hub_Port(before.hubId, before.port);
  DeviceLocation after;
  if (s == 0) again.Get_information_OS(&after);
  platform::GetServices().notifier->Subscribe(nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(Describe(after), Describe(before));
  EXPECT_STREQ(after.devicePath, before.devicePath);
  const std::vector<std::string> expected = {std::string("removed ") + before.devicePath,
                                             std::string("arrived ") + before.devicePath};
  EXPECT_EQ(events, expected);
  return "while gone " + std::to_string(gone) + "; by hub and port " + Hex(static_cast<uint32_t>(s)) + " " +
         Describe(after) + "; events " + std::to_string(events.size()) + "\n";
}

// The camera drops off the bus in the middle of writing the flash: the write fails as the
// camera being gone, and once it is back it can be opened again.
std::string UnplugDuringTransfer(BackendRig& rig) {
  Status write;
  {
    FlashBinding b;
    EXPECT_EQ(b.Bind(rig.Bench()), 0);
    write = b.context.BasicDownloadSF(Image(), kFlashType, 0, kImageSize, nullptr, nullptr, nullptr);
  }
  EXPECT_EQ(write, status::kDeviceGone);
  const bool present = rig.Bench().Present(0);
  rig.Bench().Reconnect(0);
  camera again;
  const Status s = again.VantrelCam_Init_IC('e', 0);
  EXPECT_EQ(s, 0);
  return Hex(static_cast<uint32_t>(write)) + " present " + std::to_string(present) + " reopened " +
         Hex(static_cast<uint32_t>(s)) + "\n";
}

// The whole flash read through the camera handle (Upload_FW) is the bench's flash, byte for byte.
std::string Dump(BackendRig& rig) {
  camera cam;
  EXPECT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  uint8_t type = 0;
  uint32_t size = 0;
  const Status typed = cam.Get_FlashType(&type);
  const Status sized = cam.Get_FlashSize(type, &size);
  std::vector<uint8_t> dump(std::max<uint32_t>(size, 0x10000));
  const Status read = cam.Upload_FW(dump.data(), type, size, nullptr);
  EXPECT_EQ(typed | sized | read, 0);
  const std::vector<uint8_t> flash = rig.Bench().FlashContents(0);
  EXPECT_EQ(dump.size(), flash.size());
  EXPECT_TRUE(dump == flash) << "the dump differs from the bench's flash";
  return "flash " + std::to_string(type) + " size " + Hex(size) + " read " + Hex(static_cast<uint32_t>(read)) +
         " same " + std::to_string(dump == flash) + "\n";
}

// The camera's USB strings as its descriptors report them, and the module SN in its flash.
std::string Strings(BackendRig&) {
  camera cam;
  EXPECT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
  char manufacturer[64] = {}, product[64] = {}, serial[64] = {}, sn[128] = {};
  const Status usb = cam.GetDescriptorString(manufacturer, product, serial);
  const Status module = cam.GetSNString(sn, sizeof sn);
  EXPECT_EQ(usb | module, 0);
  EXPECT_STREQ(manufacturer, "Line");
  EXPECT_STREQ(product, "Line Cam");
  EXPECT_STREQ(serial, "LC-1");
  EXPECT_STREQ(sn, "MOD-0007");
  return Hex(static_cast<uint32_t>(usb)) + " \"" + manufacturer + "\" \"" + product + "\" \"" + serial + "\" SN " +
         Hex(static_cast<uint32_t>(module)) + " \"" + sn + "\"\n";
}

// An image written by the camera's download: the camera restarts into it and, found again on
// its hub port, enumerates with the image's identity.
std::string Download(BackendRig&) {
  const test::Identity id = test::SampleIdentity(0x1D6B, 0x0A51, 0x0207);
  const std::vector<uint8_t> image = test::HeaderImage(0x17, id).Build();
  DeviceLocation before;
  Status s;
  uint8_t state = 0, progress = 0;
  {
    camera cam;
    EXPECT_EQ(cam.VantrelCam_Init_IC('e', 0), 0);
    cam.Get_information_OS(&before);
    uint8_t type = 0;
    cam.Get_FlashType(&type);
    s = cam.Download_FW(image.data(), image.size(), type, 0, 0, &state, &progress, 1, 0, nullptr, nullptr);
  }
  platform::Sleep(3000);  // the restart: gone and back within this
  camera again;
  const Status open = again.VantrelCam_Init_Hub_Port(before.hubId, before.port);
  DeviceLocation after;
  if (open == 0) again.Get_information_OS(&after);
  EXPECT_EQ(s | open, 0);
  EXPECT_EQ(after.VID, id.vid);
  EXPECT_EQ(after.PID, id.pid);
  EXPECT_EQ(after.REV, id.bcd);
  return Hex(static_cast<uint32_t>(s)) + " state " + std::to_string(state) + " progress " + std::to_string(progress) +
         "; reopened " + Hex(static_cast<uint32_t>(open)) + " " + Describe(after) + "\n";
}

const char* kOneCamera =
    R"({"hostControllers": [{"ports": 4, "attached": [{"port": 2, "hub": {"ports": 4, "attached": [
        {"port": 3, "camera": {"id": "c", "chip": "5306", "product": "Cam", "flash": {"part": 30}}}]}}]}]})";
const char* kDropOff =
    R"({"hostControllers": [{"ports": 4, "attached": [{"port": 1, "camera": {"id": "c", "chip": "5306",
        "flash": {"part": 30}, "faults": [{"selector": "XU_SF_DATA", "direction": "set", "nth": 5, "dropOff": true}]}}]}]})";
// Nested hubs, a second function (interface 2) and two cameras of one identity.
const char* kPlaces = R"({"hostControllers": [
  {"ports": 4, "attached": [
    {"port": 2, "hub": {"ports": 4, "attached": [
      {"port": 3, "camera": {"id": "decoy", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C99", "product": "Decoy",
                             "flash": {"part": "W25X10CL"}}},
      {"port": 4, "hub": {"ports": 4, "attached": [
        {"port": 3, "camera": {"id": "deep", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C99", "bcdDevice": "0x0412",
                               "interface": 2, "product": "Deep", "manufacturer": "Line", "serial": "D-42",
                               "flash": {"part": "W25X10CL"}}}]}}]}},
    {"port": 4, "camera": {"id": "other", "chip": "5306", "product": "Other", "serial": "O-1", "flash": {"part": 30}}}]},
  {"ports": 4, "attached": [
    {"port": 1, "camera": {"id": "wanted", "chip": "5303", "vid": "0x0C45", "pid": "0x6366", "product": "Wanted",
                           "xuGuid": "second", "flash": {"part": "W25X10CL"}}}]}]})";

// A 5304 whose flash holds a header (custom data at header word 0: 0x3000) with an SN.
const char* kHeaderCamera =
    R"({"hostControllers": [{"ports": 4, "attached": [{"port": 1, "camera": {"id": "c", "chip": "5304",
        "manufacturer": "Line", "product": "Line Cam", "serial": "LC-1", "flash": {"part": "W25X10CL"}}}]}]})";

FlashFiles HeaderFlash() {
  test::ImageBuilder flash(0x20000, 0xFF);
  flash.Put(0, {0x89, 0x17}).Be16(4, 0x40).Be16(0x40 + 2 * 17, 0x3000);
  flash.Put(0x3300, {0x00, 18, 18, 0x03}).Utf16(0x3304, "MOD-0007");
  return {{"c", flash.Build()}};
}

// A flash full of a pattern, so that a dump that drops, repeats or shifts a block shows.
FlashFiles PatternFlash() {
  test::ImageBuilder flash(0x20000);
  for (uint32_t i = 0; i < 0x20000; ++i) flash.Byte(i, static_cast<uint8_t>((i * 2654435761u) >> 24));
  return {{"c", flash.Build()}};
}

struct Row {
  const char* name;
  const char* bench;   // JSON, or "preset:NAME" for a bench of data/benches
  std::string (*run)(BackendRig&);
  FlashFiles (*flashes)() = nullptr;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row kRows[] = {
    {"List", "preset:demo", ListCameras},
    {"Info", kPlaces, CameraInfo},
    {"Registers", kOneCamera, Registers},
    {"FlashRoundTrip", kOneCamera, FlashRoundTrip},
    {"LocationAfterReenumeration", kOneCamera, Reenumeration},
    {"UnplugDuringTransfer", kDropOff, UnplugDuringTransfer},
    {"WholeFlashDump", kHeaderCamera, Dump, PatternFlash},
    {"DescriptorStringsAndSN", kHeaderCamera, Strings, HeaderFlash},
    {"Download", kHeaderCamera, Download, HeaderFlash},
};

class EndToEnd : public ::testing::TestWithParam<Row> {
 protected:
  std::string Run(Backend backend) {
    SCOPED_TRACE(BackendName(backend));
    BackendRig rig;
    const std::string bench = GetParam().bench;
    const FlashFiles flashes = GetParam().flashes ? GetParam().flashes() : FlashFiles{};
    const bool open =
        bench.rfind("preset:", 0) == 0 ? rig.OpenPreset(backend, bench.substr(7)) : rig.Open(backend, bench, flashes);
    if (!open) return {};
    return GetParam().run(rig);
  }
};

TEST_P(EndToEnd, LinuxBackendSeesWhatTheBenchBackendSees) {
  const std::string bench = Run(Backend::kBench);
  const std::string linux = Run(Backend::kLinux);
  EXPECT_FALSE(bench.empty());
  EXPECT_EQ(linux, bench);
}

// Without the udev rule the camera is listed but cannot be opened; the open says why.
TEST(EndToEndAccess, OpeningWithoutPermissionNamesTheUdevRule) {
  BackendRig rig;
  ASSERT_TRUE(rig.Open(Backend::kLinux, kOneCamera));
  rig.Kernel()->FailOpens(EACCES);
  int count = 0;
  m_cam_finder::Howmany_Vantrel_Camera(&count);
  camera cam;
  const Status s = cam.VantrelCam_Init_IC('e', 0);
  EXPECT_EQ(s, status::kAccessDenied) << Hex(static_cast<uint32_t>(s)) << " with " << count << " listed";
  EXPECT_NE(platform::StatusDetail(s).find("70-zarvex.rules"), std::string::npos) << platform::StatusDetail(s);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvex::test
