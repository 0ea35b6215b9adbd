/*
 * Checks ReadKeepDataStarts, which walks KeepData_1, KeepData_2 and so on, collecting each start
 * as hex. It stops at the first section that is missing, has an empty or absent start, or has a
 * nonzero length.
 */
#include "app/settings/keep_data.h"

#include <gtest/gtest.h>

#include "station_fixture.h"

namespace zarvex::app {
namespace {

using KeepDataTest = StationDirTest;

// An over-long start of 123456789 reads as 0x10000, while FFFFFFFF is kept whole; a 0x prefix is
// accepted.
TEST_F(KeepDataTest, ListEndsAtTheFirstIncompleteSection) {
  struct Case {
    const char* file;
    std::vector<uint32_t> starts;
  } cases[] = {
      {"", {}},
      {"[KeepData_1]\nstart=1F000\nlength=0\n[KeepData_2]\nstart=0x3000\nlength=0\n", {0x1F000, 0x3000}},
      // A real length ends the list at once.
      {"[KeepData_1]\nstart=1F000\nlength=4096\n[KeepData_2]\nstart=3000\nlength=0\n", {}},
      {"[KeepData_1]\nstart=1F000\n", {}},
      {"[KeepData_1]\nstart=\nlength=0\n", {}},
      {"[KeepData_2]\nstart=1000\nlength=0\n", {}},  // numbering starts at 1
      {"[KeepData_1]\nstart=1000\nlength=0\n[KeepData_3]\nstart=2000\nlength=0\n", {0x1000}},
      {"[KeepData_1]\nstart=123456789\nlength=0\n", {0x10000}},
      {"[KeepData_1]\nstart=FFFFFFFF\nlength=0\n", {0xFFFFFFFF}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadKeepDataStarts(Settings(c.file)), c.starts) << c.file;
}

}  // namespace
}  // namespace zarvex::app
