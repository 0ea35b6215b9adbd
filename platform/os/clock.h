// One clock for every wait of the library. Tests and the bench install a virtual clock
// that advances instantly; the real one sleeps.
#pragma once
#include <atomic>
#include <cstdint>

namespace zarvex::platform {

struct LocalTime {
  uint16_t year = 0, month = 0, day = 0, dayOfWeek = 0;
  uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Milliseconds since an arbitrary start; wraps like the system tick count.
  virtual uint32_t GetTickCount() = 0;
  virtual LocalTime GetLocalTime() = 0;
};

class RealClock final : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
  uint32_t GetTickCount() override;
  LocalTime GetLocalTime() override;
};

// Advances only when slept on or told to; the local time is a fixed base plus the elapsed time.
class VirtualClock final : public Clock {
 public:
  VirtualClock();
  void Sleep(uint32_t milliseconds) override {
    slept_ += milliseconds;
    Advance(milliseconds * 1000ull);
  }
  uint32_t GetTickCount() override { return static_cast<uint32_t>(micros_ / 1000); }
  LocalTime GetLocalTime() override;

  void Advance(uint64_t microseconds) { micros_ += microseconds; }
  uint64_t ElapsedMicroseconds() const { return micros_; }
  uint64_t SleptMilliseconds() const { return slept_; }
  void SetBase(const LocalTime& base) { base_ = base; }

 private:
  std::atomic<uint64_t> micros_{0};
  std::atomic<uint64_t> slept_{0};
  LocalTime base_;
};

// The process-wide clock; the real one unless another was installed. Not owned.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr restores the real clock

inline void Sleep(uint32_t milliseconds) { GetClock().Sleep(milliseconds); }
inline uint32_t GetTickCount() { return GetClock().GetTickCount(); }

}  // namespace zarvex::platform
