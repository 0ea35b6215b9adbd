// Arrival and removal of the bench's cameras, as the system announces video devices.
#include "backends/bench/backends.h"

namespace zarvex::platform::bench {
namespace {

class BenchNotifier final : public DeviceNotifier {
 public:
  explicit BenchNotifier(sim::Bench* bench) : bench_(bench) {}
  // Clears the bench's listener, so the bench keeps no callback from this notifier once it is
  // destroyed.
  ~BenchNotifier() override { bench_->SetChangeListener(nullptr); }
  void Subscribe(std::function<void(DeviceChange, const std::string&)> callback) override {
    if (!callback) {
      bench_->SetChangeListener(nullptr);
      return;
    }
    // Replaces any earlier listener. Arrived maps to Arrived and every other bus change maps to
    // Removed; the path is passed on unchanged. An empty callback only clears the listener.
    bench_->SetChangeListener([callback](sim::BusChange change, const std::string& path) {
      callback(change == sim::BusChange::Arrived ? DeviceChange::Arrived : DeviceChange::Removed, path);
    });
  }

 private:
  sim::Bench* bench_;
};

}  // namespace

std::unique_ptr<DeviceNotifier> MakeDeviceNotifier(sim::Bench* bench) { return std::make_unique<BenchNotifier>(bench); }

}  // namespace zarvex::platform::bench
