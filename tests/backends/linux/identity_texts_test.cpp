// Places on the bus from sysfs names, and the texts built from them that must stay the same
// when a camera comes back on the same port.
#include <gtest/gtest.h>

#include "backends/linux/identity_texts.h"

namespace zarvex::platform::linux_backend {
namespace {

TEST(IdentityTexts, SysfsNamesGiveBusAndPortChain) {
  struct Row {
    const char* name;
    bool valid;
    int bus;
    std::vector<int> ports;
    const char* parent;
  };
  const Row rows[] = {
      {"usb1", true, 1, {}, ""},
      {"usb12", true, 12, {}, ""},
      {"1-2", true, 1, {2}, "usb1"},
      {"3-1.4.2", true, 3, {1, 4, 2}, "3-1.4"},
      {"1-2:1.0", false, 0, {}, ""},  // an interface
      {"1-", false, 0, {}, ""},
      {"1-0", false, 0, {}, ""},
      {"1-2..3", false, 0, {}, ""},
      {"usb", false, 0, {}, ""},
      {"x-1", false, 0, {}, ""},
      {"1-1234", false, 0, {}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UsbPlace p;
    ASSERT_EQ(ParseUsbName(r.name, &p), r.valid);
    EXPECT_EQ(ParentUsbName(r.name), r.parent);
    if (!r.valid) continue;
    EXPECT_EQ(p.bus, r.bus);
    EXPECT_EQ(p.ports, r.ports);
  }
}

TEST(IdentityTexts, TextsAreInTheFormsTheLocationCodeParses) {
  const std::string id = InterfaceInstanceId(0x0C45, 0x6366, 2, "1-4.3");
  EXPECT_EQ(id, "USB\\VID_0C45&PID_6366&MI_02\\6&" + PlaceHash("1-4.3") + "&0&0002");
  EXPECT_EQ(UsbDevicePath(id), "\\\\?\\usb#vid_0c45&pid_6366&mi_02#6&" + PlaceHash("1-4.3") +
                                   "&0&0002#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global");
  EXPECT_EQ(DeviceInstanceId(0x05E3, 0x0610, "1-4"), "USB\\VID_05E3&PID_0610\\5&" + PlaceHash("usb1") + "&0&4");
  const char ids[] = "USB\\VID_0C45&PID_6366&REV_0412&MI_02\0USB\\VID_0C45&PID_6366&MI_02\0";  // and the NUL closing it
  EXPECT_EQ(HardwareIds(0x0C45, 0x6366, 0x0412, 2), std::string(ids, sizeof ids));
  EXPECT_EQ(LocationText(3, 2, 5), "Port_#0003.Hub_#2005");
  EXPECT_EQ(BusAddress(3, 0), 3u);
  EXPECT_EQ(BusAddress(3, 2), 5u);  // reported two higher for the second function
  EXPECT_NE(PlaceHash("1-4.3"), PlaceHash("1-4.2"));
}

}  // namespace
}  // namespace zarvex::platform::linux_backend
