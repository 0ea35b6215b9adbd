/*
 * Backs the process-wide clock with an atomic pointer, so SetClock can swap clocks while other
 * threads read them through GetClock. The installed clock is not owned and must outlive its use.
 * RealClock reads the system clocks; VirtualClock's local time is its base plus the elapsed
 * virtual time.
 */
#include "platform/os/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace zarvex::platform {
namespace {

// The static real clock is the default and also what SetClock(nullptr) restores, so GetClock never
// dereferences null.
RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};

LocalTime FromTimePoint(std::chrono::system_clock::time_point tp) {
  std::time_t secs = std::chrono::system_clock::to_time_t(tp);
  std::tm tm{};
  // localtime_r fills the caller's tm, so concurrent calls share no static buffer.
  localtime_r(&secs, &tm);
  // time_t drops the fraction of a second, so the milliseconds come from the time point itself.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
  LocalTime t;
  t.year = static_cast<uint16_t>(tm.tm_year + 1900);
  t.month = static_cast<uint16_t>(tm.tm_mon + 1);
  t.day = static_cast<uint16_t>(tm.tm_mday);
  t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
  t.hour = static_cast<uint16_t>(tm.tm_hour);
  t.minute = static_cast<uint16_t>(tm.tm_min);
  t.second = static_cast<uint16_t>(tm.tm_sec);
  t.milliseconds = static_cast<uint16_t>(ms);
  return t;
}

}  // namespace

void RealClock::Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The steady clock's count is cut to 32 bits, so it wraps about every 49.7 days, as the system
// tick count does.
uint32_t RealClock::GetTickCount() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

LocalTime RealClock::GetLocalTime() { return FromTimePoint(std::chrono::system_clock::now()); }

VirtualClock::VirtualClock() {
  base_.year = 2026;
  base_.month = 1;
  base_.day = 1;
  base_.dayOfWeek = 4;
}

LocalTime VirtualClock::GetLocalTime() {
  // Base date plus elapsed time within the day; a test that needs a date change sets a new base.
  LocalTime t = base_;
  // Example: a base of 23:59:59.500 plus 1,000,000 µs gives ms = 86,400,500, which becomes
  // 00:00:00.500; the hour wraps to 0 but the date fields stay those of the base.
  uint64_t ms = micros_ / 1000 + ((base_.hour * 60ull + base_.minute) * 60ull + base_.second) * 1000ull +
                base_.milliseconds;
  t.milliseconds = static_cast<uint16_t>(ms % 1000);
  t.second = static_cast<uint16_t>((ms / 1000) % 60);
  t.minute = static_cast<uint16_t>((ms / 60000) % 60);
  t.hour = static_cast<uint16_t>((ms / 3600000) % 24);
  return t;
}

Clock& GetClock() { return *g_clock.load(); }

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_realClock); }

}  // namespace zarvex::platform
