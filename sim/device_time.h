// The bench's modelled time. Device work (transfers, erases, programs, busy parts) is spent
// here; the bench hands what a request spent to the platform clock (or sleeps it, in real
// time) once the request completes. Busy deadlines of the flash parts are in this time base.
#pragma once
#include <cstdint>

namespace zarvex::sim {

struct Timing {
  uint32_t requestMicros = 1000;        // each extension-unit request
  uint32_t requestMicrosPerKiB = 100;   // plus its payload
  uint32_t sectorEraseMicros = 45000;   // 4 KiB
  uint32_t blockEraseMicros = 400000;   // 32 or 64 KiB
  uint32_t chipEraseMicros = 2000000;
  uint32_t pageProgramMicros = 700;     // one program operation on a 256-byte page part
  uint32_t smallPageProgramMicros = 600;// one program operation on a 32-byte page part
  uint32_t byteProgramMicros = 10;      // byte program and each AAI byte
  uint32_t statusWriteMicros = 10000;
  // How long the flash controller polls the part's status before it gives an operation up:
  // above any sector erase a part takes (30 to 400 ms), below a control transfer's timeout.
  uint32_t readyPollLimitMicros = 500000;
  // One byte through the register-driven SPI engine; 0 means two and a half request times,
  // so that the host's ten unpaused busy polls always outlast it while the first one, and a
  // read of the received byte straight after the shift, come too early.
  uint32_t spiByteMicros = 0;
  // A camera that restarts leaves the bus this long after the request that caused it, and
  // comes back (a new device on the same port) this long after leaving.
  uint32_t leaveBusMicros = 50000;
  uint32_t reEnumerateMicros = 1200000;
  uint64_t SpiByteMicros() const { return spiByteMicros ? spiByteMicros : requestMicros * 5ull / 2; }
};

class DeviceTime {
 public:
  uint64_t Now() const { return now_; }
  // Catches up with the host's clock (the host may have slept meanwhile).
  void Sync(uint64_t clockMicros) {
    if (clockMicros > now_) now_ = clockMicros;
  }
  void Spend(uint64_t micros) {
    now_ += micros;
    spent_ += micros;
  }
  // Holds the current request until the given moment.
  void WaitUntil(uint64_t micros) {
    if (micros > now_) Spend(micros - now_);
  }
  uint64_t TotalSpent() const { return spent_; }

  Timing timing;

 private:
  uint64_t now_ = 0;
  uint64_t spent_ = 0;
};

}  // namespace zarvex::sim
