/*
 * Checks how the station picks its update settings. Candidate ini files are tried in a fixed
 * order, the first that exists is used alone, and section and key names match regardless of case.
 * With no file, the defaults apply: CheckToolUpdate 0, and SilentCheck, KeepGup and Overwrite 1.
 */
#include "app/settings/update_settings.h"

#include <gtest/gtest.h>

#include "station_fixture.h"

namespace zarvex::app {
namespace {

using UpdateSettingsTest = StationDirTest;

TEST_F(UpdateSettingsTest, TakesTheFirstFileThatExistsInTheListedOrder) {
  UpdateSettings none = LoadUpdateSettings();
  EXPECT_EQ(FindUpdateSettingsFile(), "");
  EXPECT_EQ(none.checkToolUpdate, 0);
  EXPECT_EQ(none.silentCheck, 1);
  EXPECT_EQ(none.keepUpdaterFiles, 1);
  EXPECT_EQ(none.overwrite, 1);

  dir_.Write("dazevez.ini", "[Update]\nCheckToolUpdate=1\nServer=http://a/getDownLoadUrl3.asp\n");
  dir_.Write("vurori.ini", "[update]\ncheckToolUpdate=2\nKeepGup=0\n");
  EXPECT_EQ(FindUpdateSettingsFile(), dir_.File("vurori.ini"));
  UpdateSettings customer = LoadUpdateSettings();
  EXPECT_EQ(customer.checkToolUpdate, 2);
  EXPECT_EQ(customer.keepUpdaterFiles, 0);
  // Server is absent from vurori.ini, and dazevez.ini is not consulted, so the default server
  // stays.
  EXPECT_EQ(customer.server, UpdateSettings().server);

  Settings("[SETTING]\nbin=sf.bin\n");  // setting.ini comes first even without the section
  EXPECT_EQ(FindUpdateSettingsFile(), dir_.File("setting.ini"));
  // setting.ini wins even though it has no [Update] section, so CheckToolUpdate falls back to 0.
  EXPECT_EQ(LoadUpdateSettings().checkToolUpdate, 0);
}

}  // namespace
}  // namespace zarvex::app
