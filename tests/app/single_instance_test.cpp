#include "app/startup/single_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/clock.h"
#include "support/scratch_dir.h"

namespace zarvex::app {
namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = &platform::GetClock();
    platform::SetClock(&clock_);
  }
  void TearDown() override { platform::SetClock(previous_); }
  SingleInstance::Options Options(std::function<bool()> keepBoth = {}) { return {dir_.path().string(), keepBoth}; }
  testing::ScratchDir dir_;
  platform::VirtualClock clock_;  // the newcomer's 100 ms steps are counted here
  platform::Clock* previous_ = nullptr;
};

// Runs a newcomer's Acquire on a thread; the holder is driven from the test thread.
class Newcomer {
 public:
  explicit Newcomer(SingleInstance::Options options) : instance_(std::move(options)) {
    thread_ = std::thread([this] {
      outcome_ = instance_.Acquire();
      done_ = true;
    });
  }
  ~Newcomer() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return done_; }
  SingleInstance::Outcome Finish() {
    thread_.join();
    return outcome_;
  }

 private:
  SingleInstance instance_;
  std::atomic<bool> done_{false};
  SingleInstance::Outcome outcome_{};
  std::thread thread_;
};

TEST_F(SingleInstanceTest, ANewcomerClosesTheWindowInstanceAndTakesOver) {
  auto holder = std::make_unique<SingleInstance>(Options());
  ASSERT_EQ(holder->Acquire(), SingleInstance::Outcome::kSole);
  Newcomer newcomer(Options());
  // The window polls its socket; the newcomer keeps asking until the holder has gone.
  while (!holder->CloseRequested()) std::this_thread::yield();
  EXPECT_FALSE(newcomer.Done());
  holder.reset();
  EXPECT_EQ(newcomer.Finish(), SingleInstance::Outcome::kSole);
}

TEST_F(SingleInstanceTest, AHeadlessHolderIsWaitedForNotClosed) {
  auto holder = std::make_unique<SingleInstance>(Options());
  ASSERT_EQ(holder->Acquire(), SingleInstance::Outcome::kSole);
  Newcomer newcomer(Options());
  // A headless run never polls for close requests: the newcomer waits while it runs.
  while (clock_.SleptMilliseconds() < 1000) std::this_thread::yield();
  EXPECT_FALSE(newcomer.Done());
  holder.reset();  // the run ends
  EXPECT_EQ(newcomer.Finish(), SingleInstance::Outcome::kSole);
}

TEST_F(SingleInstanceTest, ShiftHeldKeepsBothWithoutAskingTheHolder) {
  SingleInstance holder(Options());
  ASSERT_EQ(holder.Acquire(), SingleInstance::Outcome::kSole);
  SingleInstance second(Options([] { return true; }));
  EXPECT_EQ(second.Acquire(), SingleInstance::Outcome::kAlongside);
  EXPECT_FALSE(holder.CloseRequested());
}

TEST_F(SingleInstanceTest, AStaleSocketOfACrashedHolderIsReplaced) {
  auto holder = std::make_unique<SingleInstance>(Options());
  dir_.Write(std::filesystem::path(holder->SocketPath()).filename().string(), "stale");
  ASSERT_EQ(holder->Acquire(), SingleInstance::Outcome::kSole);
  Newcomer newcomer(Options());
  while (!holder->CloseRequested()) std::this_thread::yield();
  holder.reset();
  EXPECT_EQ(newcomer.Finish(), SingleInstance::Outcome::kSole);
}

}  // namespace
}  // namespace zarvex::app
