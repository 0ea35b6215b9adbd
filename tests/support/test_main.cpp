// Test entry: every test program runs on a virtual clock, so no test waits in real time.
#include <gtest/gtest.h>

#include "platform/os/clock.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  static zarvex::platform::VirtualClock clock;
  zarvex::platform::SetClock(&clock);
  return RUN_ALL_TESTS();
}
