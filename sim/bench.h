// The virtual bench: a USB tree of hubs and simulated cameras loaded from a bench file, with
// one lock around every device access, modelled time handed to the platform clock, and each
// camera's flash kept in a file beside the bench file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/guid.h"
#include "platform/os/hresult.h"
#include "sim/bench_file.h"
#include "sim/device_time.h"
#include "sim/sim_camera.h"

namespace zarvex::sim {

struct BenchHub {
  bool root = false;
  int controller = -1;   // root hubs: the host controller
  int parentHub = -1;    // external hubs: the hub and port they hang on
  uint32_t parentPort = 0;
  uint32_t ports = 0;
  uint16_t vid = 0, pid = 0;
  int number = 0;        // the "Hub_#" of location texts
  std::string instanceId;
  std::string name;      // as the hub driver gives it, without the "\\.\" prefix
  std::vector<int> cameraAt;  // per port (index 0 unused): camera index or -1
  std::vector<int> hubAt;     // per port: hub index or -1
};

struct BenchController {
  int rootHub = -1;
  std::string driverKey;
  std::string instanceId;
};

// The texts and numbers the system shows for one camera's video interface.
struct CameraPlace {
  int hub = -1;
  uint32_t port = 0;
  std::string devicePath;
  std::string instanceId;        // the video interface
  std::string parentInstanceId;  // the USB composite device
  std::string hardwareIds;       // NUL-separated list ending in a double NUL
  std::string locationText;
  std::string friendlyName;
  uint32_t busAddress = 0;
};

enum class BusChange { Left, Arrived };

class Bench {
 public:
  // Loads a bench file and the flash files beside it. Null with *error on any problem.
  static std::unique_ptr<Bench> Open(const std::string& path, std::string* error);
  ~Bench();  // writes changed flash back
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  // The tree, fixed once loaded.
  const std::string& Path() const { return path_; }
  bool RealTime() const { return realTime_; }
  const std::vector<BenchController>& Controllers() const { return controllers_; }
  const std::vector<BenchHub>& Hubs() const { return hubs_; }
  size_t CameraCount() const { return cameras_.size(); }
  const CameraPlace& Place(size_t camera) const { return places_[camera]; }
  const CameraConfig& Config(size_t camera) const { return cameras_[camera]->Config(); }
  const std::vector<OtherCaptureDevice>& OtherDevices() const { return others_; }
  int FindCamera(const std::string& id) const;  // -1 when unknown

  // Device access for the platform backend.
  hr::Status Request(size_t camera, uint32_t generation, const platform::Guid& propertySet, uint32_t selector,
                     uint32_t node, Direction direction, uint8_t* data, uint32_t length, uint32_t* returned);
  // Both first move pending restarts on to the current time (announcing what left or came).
  bool Present(size_t camera);
  uint32_t Generation(size_t camera);
  void SetChangeListener(std::function<void(BusChange, const std::string&)> listener);

  // Observation and control for tests and tools; each call takes the lock.
  template <typename F>
  auto WithCamera(size_t camera, F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*cameras_[camera]);
  }
  std::vector<uint8_t> FlashContents(size_t camera);
  void Disconnect(size_t camera);  // unplug
  void Reconnect(size_t camera);   // plug back in (after a fault dropped it, too)
  double ModelledSeconds() const;
  // Writes every changed flash to its file.
  bool Flush(std::string* error);

 private:
  Bench() = default;
  bool Build(const BenchDescription& d, std::string* error);
  int AddHub(const HubDescription& h, int controller, int parentHub, uint32_t parentPort, const std::string& chain);
  uint64_t ClockMicros() const;
  void HandOver(uint64_t micros);
  void Notify(BusChange change, const std::string& devicePath);
  struct Announcement {
    BusChange change;
    std::string devicePath;
  };
  // Under the lock: brings device time up to the clock and every camera's pending restart
  // with it; what is to be announced once the lock is released.
  std::vector<Announcement> SettleLocked();
  void Announce(const std::vector<Announcement>& list);
  void RefreshPlace(size_t camera);

  std::string path_;
  bool realTime_ = false;
  std::vector<BenchController> controllers_;
  std::vector<BenchHub> hubs_;
  std::vector<std::unique_ptr<SimCamera>> cameras_;
  std::vector<CameraPlace> places_;
  std::vector<std::string> chains_;  // each camera's place in the tree, as its hashes take it
  std::vector<OtherCaptureDevice> others_;
  uint64_t realStart_ = 0;
  int lockFd_ = -1;  // holds the bench file's lock while the bench is open

  mutable std::mutex mutex_;
  DeviceTime time_;
  std::mutex listenerMutex_;
  std::function<void(BusChange, const std::string&)> listener_;
};

}  // namespace zarvex::sim
