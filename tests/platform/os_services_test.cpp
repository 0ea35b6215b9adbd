/*
 * Checks the small OS services the rest of the program sits on: a virtual clock that moves only
 * when slept on, program and temp directory lookup, conversion of drive-letter settings paths, a
 * replaceable Shift+Ctrl key-state check, status-code texts with errno mapping, and GUID text
 * parsing.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/guid.h"
#include "platform/os/clock.h"
#include "platform/os/hresult.h"
#include "platform/os/keystate.h"
#include "platform/os/paths.h"
#include "platform/os/system_message.h"

namespace zarvex::platform {
namespace {

TEST(Clock, VirtualTimeAdvancesOnlyWhenSleptOnAndCarriesIntoLocalTime) {
  VirtualClock clock;
  LocalTime base;
  base.year = 2026;
  base.hour = 23;
  base.minute = 59;
  base.second = 59;
  base.milliseconds = 500;
  clock.SetBase(base);
  uint32_t t0 = clock.GetTickCount();
  clock.Sleep(750);
  EXPECT_EQ(clock.GetTickCount() - t0, 750u);
  EXPECT_EQ(clock.SleptMilliseconds(), 750u);
  LocalTime now = clock.GetLocalTime();
  // 23:59:59.500 plus 750 ms is 00:00:00.250, so the carry runs through seconds, minutes and
  // hours.
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.milliseconds, 250);
}

TEST(Paths, ProgramDirectoryFollowsOverrideThenEnvironmentWithoutTrailingSlash) {
  SetProgramDirectory("/opt/zarvex/");
  EXPECT_EQ(ProgramDirectory(), "/opt/zarvex");
  // An empty override clears it, so the lookup falls back to ZARVEX_HOME, whose doubled trailing
  // slash is stripped as well.
  SetProgramDirectory("");
  setenv("ZARVEX_HOME", "/srv/station1//", 1);
  EXPECT_EQ(ProgramDirectory(), "/srv/station1");
  unsetenv("ZARVEX_HOME");
  EXPECT_NE(ProgramDirectory().find("tests"), std::string::npos);  // the test program's folder
  EXPECT_EQ(TempDirectory().back(), '/');
}

TEST(Paths, SettingsPathsBecomeNative) {
  // A drive letter of either case maps under /var/lib/zarvex, backslashes become slashes, and a
  // trailing separator or a relative path is kept as such.
  EXPECT_EQ(NativePath("C:\\EMES"), "/var/lib/zarvex/EMES");
  EXPECT_EQ(NativePath("d:\\Line 2\\out\\"), "/var/lib/zarvex/Line 2/out/");
  EXPECT_EQ(NativePath("logs\\today"), "logs/today");
}

TEST(KeyState, ProviderDecidesAndDefaultIsUp) {
  EXPECT_FALSE(IsShiftCtrlDown());
  SetKeyStateProvider([] { return true; });
  EXPECT_TRUE(IsShiftCtrlDown());
  SetKeyStateProvider({});
  EXPECT_FALSE(IsShiftCtrlDown());
}

TEST(Status, MessagesAndErrnoMapping) {
  EXPECT_EQ(SystemMessageText(0x80070057), "The parameter is incorrect.");
  EXPECT_EQ(SystemMessageText(0x12345678), "Unknown error 0x12345678");
  EXPECT_EQ(hr::FromErrno(ENODEV), hr::kDeviceGone);
  EXPECT_EQ(hr::FromErrno(EAGAIN), hr::kNotReady);
  EXPECT_EQ(hr::FromErrno(EOVERFLOW), hr::kMoreData);
}

TEST(Guid, ParsesTextIntoWireOrderAndBack) {
  auto g = Guid::Parse("{63610682-5070-49AB-B8CC-B3855E8D221D}");
  ASSERT_TRUE(g);
  // bytes[4] is the low byte of the second group 5070, while bytes[8] starts the last eight bytes,
  // which keep their text order.
  EXPECT_EQ(g->bytes[0], 0x82);  // Data1 little-endian
  EXPECT_EQ(g->bytes[4], 0x70);
  EXPECT_EQ(g->bytes[8], 0xB8);
  EXPECT_EQ(g->ToString(), "{63610682-5070-49AB-B8CC-B3855E8D221D}");
  EXPECT_FALSE(Guid::Parse("{63610682-5070-49AB-B8CC-B3855E8D221}"));
  EXPECT_FALSE(Guid::Parse("63610682x5070-49AB-B8CC-B3855E8D221D"));
}

}  // namespace
}  // namespace zarvex::platform
