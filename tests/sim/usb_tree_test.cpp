// The device database and hub driver texts the host parses, over a camera behind two hubs.
#include <algorithm>

#include "support/bench_fixture.h"
#include "platform/devtree.h"
#include "platform/notify.h"
#include "platform/usbhub.h"

namespace zarvex::test {
namespace {

// Lowers each byte through unsigned char, because std::tolower takes a negative char value as
// undefined behaviour.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
// Device paths use '#' where instance ids use '\'. Mapping both and lowering lets an id be found
// inside a path whatever its case, e.g. "USB#VID_1BCF" becomes "usb\vid_1bcf".
std::string HostPathForm(std::string s) {  // lower case, '#' as '\'
  std::replace(s.begin(), s.end(), '#', '\\');
  return Lower(s);
}

// The first controller has two empty ports. The second holds camera "short" on port 1 and a hub on
// port 2, whose port 4 holds a hub whose port 3 holds camera "deep", so Place(0) is "deep" with
// vid 1BCF.
const char* kNestedBench = R"({"hostControllers": [
  {"ports": 2},
  {"ports": 4, "attached": [
    {"port": 2, "hub": {"ports": 4, "attached": [
      {"port": 4, "hub": {"ports": 4, "attached": [
        {"port": 3, "camera": {"id": "deep", "chip": "5303", "vid": "0x1BCF", "pid": "0x2C99", "bcdDevice": "0x0412",
                               "interface": 2, "product": "Line Cam", "flash": {"part": "W25X10CL"}}}]}}]}},
    {"port": 1, "camera": {"id": "short", "chip": "5306", "setupClass": "camera", "flash": {"part": "W25X10CL"},
                           "identity": {"hardwareId": "USB\\VID_12AB&PID_34", "busAddress": 7}}}]}]})";

class UsbTreeTest : public BenchTest {
 protected:
  // Each test starts from a fresh bench with this tree.
  void SetUp() override { OpenBench(kNestedBench); }
  // Checks the two-call size protocol: a null buffer reports the size, one byte short still fails
  // and the exact size succeeds. The raw bytes are returned with their terminating NULs, so
  // callers compare with '\0' included.
  std::string Property(platform::DevInst dev, platform::DeviceProperty p) {
    uint32_t required = 0;
    EXPECT_EQ(platform::GetServices().devices->GetRegistryProperty(dev, p, nullptr, 0, &required), hr::kErrorInsufficientBuffer);
    std::vector<uint8_t> buffer(required);
    EXPECT_EQ(platform::GetServices().devices->GetRegistryProperty(dev, p, buffer.data(), required - 1, &required),
              hr::kErrorInsufficientBuffer);
    EXPECT_EQ(platform::GetServices().devices->GetRegistryProperty(dev, p, buffer.data(), required, &required), 0u);
    return std::string(buffer.begin(), buffer.end());
  }
};

TEST_F(UsbTreeTest, DeviceDatabaseLeadsFromThePathToTheHub) {
  platform::DeviceTree& tree = *platform::GetServices().devices;
  std::vector<platform::DevInst> imaging, cameras;
  ASSERT_EQ(tree.GetClassDevices(platform::kImagingDeviceClass, &imaging), 0u);
  ASSERT_EQ(tree.GetClassDevices(platform::kCameraClass, &cameras), 0u);
  ASSERT_EQ(imaging.size(), 1u);
  ASSERT_EQ(cameras.size(), 1u);

  const std::string path = Bench().Place(0).devicePath;
  // substr(28) drops "USB\VID_1BCF&PID_2C99&MI_02\", which is exactly 28 characters, keeping only
  // the unique tail that the path repeats in lower case.
  EXPECT_EQ(path, "\\\\?\\usb#vid_1bcf&pid_2c99&mi_02#" + Lower(Bench().Place(0).instanceId.substr(28)) +
                      "#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
  std::string id;
  ASSERT_EQ(tree.GetDeviceId(imaging[0], &id), 0u);
  EXPECT_EQ(id.rfind("USB\\VID_1BCF&PID_2C99&MI_02\\6&", 0), 0u) << id;
  EXPECT_NE(HostPathForm(path).find(Lower(id)), std::string::npos);

  const std::string hardware = Property(imaging[0], platform::DeviceProperty::HardwareId);
  // 36 is the length of the expected id; the property is a multi-string, so it ends in two NULs.
  EXPECT_EQ(hardware.substr(0, 36), "USB\\VID_1BCF&PID_2C99&REV_0412&MI_02");
  EXPECT_EQ(hardware.substr(hardware.size() - 2), std::string(2, '\0'));
  const std::string address = Property(imaging[0], platform::DeviceProperty::BusAddress);
  // The address comes back as a little-endian 32-bit value.
  EXPECT_EQ(address, std::string("\x05\0\0\0", 4)) << "port 3, reported two higher for interface 2";
  EXPECT_EQ(Property(imaging[0], platform::DeviceProperty::LocationInformation), std::string("Port_#0003.Hub_#0004") + '\0');
  EXPECT_EQ(Property(imaging[0], platform::DeviceProperty::FriendlyName), std::string("Line Cam") + '\0');
  EXPECT_EQ(Property(cameras[0], platform::DeviceProperty::HardwareId), std::string("USB\\VID_12AB&PID_34") + std::string(2, '\0'));
  EXPECT_EQ(Property(cameras[0], platform::DeviceProperty::BusAddress), std::string("\x07\0\0\0", 4));

  platform::DevInst composite = 0, hub = 0, top = 0;
  // The interface's parent is the composite device, and that device's parent is the hub the bench
  // placed the camera on.
  ASSERT_EQ(tree.GetParent(imaging[0], &composite), 0u);
  ASSERT_EQ(tree.GetParent(composite, &hub), 0u);
  std::string compositeId, hubId;
  tree.GetDeviceId(composite, &compositeId);
  tree.GetDeviceId(hub, &hubId);
  EXPECT_EQ(compositeId.rfind("USB\\VID_1BCF&PID_2C99\\", 0), 0u) << compositeId;
  EXPECT_EQ(hubId, Bench().Hubs()[Bench().Place(0).hub].instanceId);
  // The loop ends only when GetParent fails at the root; a cycle in the tree would hang the test
  // here.
  for (platform::DevInst d = hub; tree.GetParent(d, &top) == 0;) d = top;  // reaches the root without looping
}

TEST_F(UsbTreeTest, HubWalkFindsTheCameraOnlyOnTheInnermostHub) {
  platform::UsbHubDriver& usb = *platform::GetServices().usb;
  uint32_t error = 0;
  // HCD2 names no controller of this bench, so opening it fails with file-not-found and a null
  // handle.
  EXPECT_EQ(usb.Open("\\\\.\\HCD2", &error), nullptr);
  EXPECT_EQ(error, hr::kErrorFileNotFound);
  auto controller = usb.Open("\\\\.\\HCD1", &error);
  ASSERT_TRUE(controller);
  std::string rootName, key;
  ASSERT_EQ(controller->GetDriverKeyName(&key), 0u);
  ASSERT_EQ(controller->GetRootHubName(&rootName), 0u);
  const std::string hubId = Lower(Bench().Hubs()[Bench().Place(0).hub].instanceId);

  // Walk down port 2, then port 4: only the second hub's path holds the camera's hub id.
  auto root = usb.Open("\\\\.\\" + rootName, &error);
  ASSERT_TRUE(root);
  platform::UsbConnectionInfo info;
  // Port 1 of the root is camera "short", and port 2 is the outer hub.
  ASSERT_EQ(root->GetConnectionInformation(1, &info), 0u);
  EXPECT_TRUE(info.connected && !info.isHub);
  ASSERT_EQ(root->GetConnectionInformation(2, &info), 0u);
  ASSERT_TRUE(info.connected && info.isHub);
  std::string outerName, innerName;
  ASSERT_EQ(root->GetConnectionName(2, &outerName), 0u);
  auto outer = usb.Open("\\\\.\\" + outerName, &error);
  ASSERT_TRUE(outer);
  EXPECT_EQ(HostPathForm(outerName).find(hubId), std::string::npos);
  ASSERT_EQ(outer->GetConnectionName(4, &innerName), 0u);
  EXPECT_NE(HostPathForm(innerName).find(hubId), std::string::npos);
  auto inner = usb.Open("\\\\.\\" + innerName, &error);
  ASSERT_TRUE(inner);
  uint32_t ports = 0;
  ASSERT_EQ(inner->GetNodeInformation(&ports), 0u);
  EXPECT_EQ(ports, 4u);
  ASSERT_EQ(inner->GetConnectionInformation(3, &info), 0u);
  EXPECT_EQ(info.descriptor.idVendor, 0x1BCF);
  EXPECT_EQ(info.descriptor.idProduct, 0x2C99);
  EXPECT_EQ(info.descriptor.bcdDevice, 0x0412);

  std::vector<uint8_t> config;
  ASSERT_EQ(inner->GetDescriptor(3, 2, 0, 0, 2048, &config), 0u);
  bool found = false;
  // Steps through the configuration by each descriptor's length byte and stops at a zero length so
  // it cannot loop forever. It needs 20 bytes so that the 16-byte GUID at offset 4 fits. Type 0x24
  // with subtype 6 is the video-class extension unit.
  for (size_t at = 0; at + 20 <= config.size() && config[at]; at += config[at])
    found = found || (config[at + 1] == 0x24 && config[at + 2] == 6 &&
                      std::equal(kFirstXu.bytes.begin(), kFirstXu.bytes.end(), config.begin() + at + 4));
  EXPECT_TRUE(found);
  std::vector<uint8_t> languages, product;
  // String descriptor 0 lists the language ids: its length is 4, its type is 3 and it holds one
  // id, 0x0409.
  ASSERT_EQ(inner->GetDescriptor(3, 3, 0, 0, 4, &languages), 0u);
  EXPECT_EQ(languages, (std::vector<uint8_t>{4, 3, 0x09, 0x04}));
  ASSERT_EQ(inner->GetDescriptor(3, 3, info.descriptor.iProduct, 0x0409, 255, &product), 0u);
  // The length 18 is 2 header bytes plus eight UTF-16LE characters.
  EXPECT_EQ(product, (std::vector<uint8_t>{18, 3, 'L', 0, 'i', 0, 'n', 0, 'e', 0, ' ', 0, 'C', 0, 'a', 0, 'm', 0}));
  EXPECT_EQ(inner->GetDescriptor(1, 1, 0, 0, 18, &product), hr::kErrorGenFailure) << "empty port";
}

TEST_F(UsbTreeTest, LeavingAndComingBackIsAnnounced) {
  std::vector<std::pair<platform::DeviceChange, std::string>> changes;
  platform::GetServices().notifier->Subscribe(
      [&](platform::DeviceChange c, const std::string& path) { changes.emplace_back(c, path); });
  XuClient xu = Xu(0);
  // The callback records every change in order, so the counts below show one removal and then one
  // arrival.
  sim::FaultRule cut;  // the second request from now on loses the power
  cut.nth = 2;
  cut.dropOff = true;
  Bench().WithCamera(0, [&](sim::SimCamera& c) { c.AddFault(cut); });
  EXPECT_EQ(xu.WriteRegister(0x2000, 1), hr::kDeviceGone);
  std::vector<uint8_t> value(1);
  EXPECT_EQ(xu.Get(3, &value), hr::kDeviceGone) << "still gone";
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(platform::DeviceChange::Removed, Bench().Place(0).devicePath));
  std::vector<platform::DevInst> imaging;
  platform::GetServices().devices->GetClassDevices(platform::kImagingDeviceClass, &imaging);
  // Removal takes the interface out of the device database at once.
  EXPECT_TRUE(imaging.empty());
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  platform::GetServices().capture->EnumerateVideoInputs(&inputs);
  EXPECT_EQ(inputs.size(), 1u);

  Bench().Reconnect(0);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].first, platform::DeviceChange::Arrived);
  // After Reconnect a handle opened before the cut still fails, while a newly opened client
  // reaches the camera.
  EXPECT_EQ(xu.Get(3, &value), hr::kDeviceGone) << "an old handle stays dead";
  EXPECT_EQ(Xu(0).WriteRegister(0x2000, 1), 0);
  // Clears the callback, because it captures the local vector `changes` by reference and that
  // vector dies when the test ends.
  platform::GetServices().notifier->Subscribe(nullptr);
}

}  // namespace
}  // namespace zarvex::test
