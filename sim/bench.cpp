/*
 * Bench simulates a bench of USB controllers, hubs and cameras described by a bench file. Open
 * parses the file and locks it, and Build lays out the hub tree and loads each camera's flash from
 * the files beside it. Calls that touch cameras first settle modelled time under mutex_ and
 * collect arrivals and departures, which they announce to the listener outside that lock. Flush,
 * also run by the destructor, writes dirty flash images and status registers back.
 */
#include "sim/bench.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/os/clock.h"
#include "platform/os/whole_file.h"
#include "sim/usb_identity.h"

namespace zarvex::sim {
namespace {

uint64_t SteadyMicros() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Written beside the target and renamed over it, so a crash never leaves half a flash.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
  const std::string temp = path + ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();  // what is still buffered can fail here too
    // A failed write or close leaves the stream failed; the partial temp file is then removed, and
    // the target keeps its old contents.
    if (!out) {
      std::filesystem::remove(temp, ec);
      *error = temp + ": cannot write the flash contents";
      return false;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    *error = path + ": cannot replace the flash file: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Bench> Bench::Open(const std::string& path, std::string* error) {
  // A device, a pipe or a huge file is refused before it is read.
  platform::WholeFile file = platform::ReadWholeFile(path);
  if (!file.ok()) {
    *error = path + ": cannot read the bench file: " + file.reason;
    return nullptr;
  }
  const std::string text = std::move(file.bytes);
  std::filesystem::path p(path);
  // For a bare name such as "lab.bench" the parent path is empty, so the folder passed is "." and
  // the prefix is "lab-".
  const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
  BenchDescription d;
  if (!ParseBenchText(text, path, folder, p.stem().string() + "-", &d, error)) return nullptr;
  std::unique_ptr<Bench> bench(new Bench());
  bench->path_ = path;
  // One open bench per bench file, in this process or any other: two would each write their
  // own flash contents back over the other's.
  bench->lockFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // LOCK_NB makes a held lock fail at once instead of waiting; the destroyed bench's destructor
  // closes lockFd_, which releases the lock.
  if (bench->lockFd_ < 0 || ::flock(bench->lockFd_, LOCK_EX | LOCK_NB) != 0) {
    *error = path + ": the bench is already open (in this or another program)";
    return nullptr;
  }
  if (!bench->Build(d, error)) return nullptr;
  return bench;
}

// Flush errors are dropped here; the lock descriptor is closed only after the flush, so the file
// stays locked while its flash is written back.
Bench::~Bench() {
  std::string ignored;
  Flush(&ignored);
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool Bench::Build(const BenchDescription& d, std::string* error) {
  realTime_ = d.realTime;
  realStart_ = SteadyMicros();
  time_.timing = d.timing;
  others_ = d.otherDevices;
  // Each root hub gets a controller of its own; the driver key ends in a backslash, then 000, then
  // the index, so controller 12's key ends in 00012.
  for (size_t i = 0; i < d.rootHubs.size(); ++i) {
    BenchController c;
    c.driverKey = "{36fc9e60-c465-11cf-8056-444553540000}\\000" + std::to_string(i);
    c.instanceId = ControllerInstanceId(static_cast<int>(i));
    controllers_.push_back(c);
    controllers_.back().rootHub = AddHub(d.rootHubs[i], static_cast<int>(i), -1, 0, "hcd" + std::to_string(i));
  }
  // Flash contents from the files beside the bench file.
  for (auto& cam : cameras_) {
    const CameraConfig& c = cam->Config();
    // The status register as the host last wrote it, when it did.
    const platform::WholeFile status = platform::ReadWholeFile(c.flashFile + ".status", 2);
    // Bounded to 2 bytes: a missing, larger or shorter status file is ignored, and the register
    // keeps its value.
    if (status.ok() && status.bytes.size() == 2)
      cam->Flash().SetStatus(static_cast<uint8_t>(status.bytes[0]), static_cast<uint8_t>(status.bytes[1]));
    // A flash file is never larger than the part it holds.
    const platform::WholeFile file = platform::ReadWholeFile(c.flashFile, c.flash.size);
    // A missing flash file leaves the camera's memory as it was; every other failure, and a file
    // of any size other than the part's, stops Build.
    if (file.outcome == platform::WholeFile::Outcome::kMissing) continue;
    const std::string& bytes = file.bytes;
    const std::string partText = "camera \"" + c.id + "\" has a " + c.flash.name + " of " + std::to_string(c.flash.size) +
                                 " bytes; not loaded (fix the part or remove the file)";
    if (file.outcome == platform::WholeFile::Outcome::kTooLarge) {
      *error = c.flashFile + ": holds more bytes but " + partText;
      return false;
    }
    if (!file.ok()) {
      *error = c.flashFile + ": cannot read the flash file of camera \"" + c.id + "\": " + file.reason;
      return false;
    }
    if (bytes.size() != c.flash.size) {
      *error = c.flashFile + ": holds " + std::to_string(bytes.size()) + " bytes but " + partText;
      return false;
    }
    std::copy(bytes.begin(), bytes.end(), cam->Flash().Memory().begin());
  }
  // Cameras are powered on, and their places are recomputed, only once every flash image is in
  // place.
  for (size_t i = 0; i < cameras_.size(); ++i) {
    cameras_[i]->PowerOn();
    RefreshPlace(i);
  }
  return true;
}

// DerivePlace, which also takes the enumeration count, overwrites the whole place, so the hub
// index is read first and set back afterwards.
void Bench::RefreshPlace(size_t camera) {
  const SimCamera& cam = *cameras_[camera];
  const int hub = places_[camera].hub;
  places_[camera] = DerivePlace(cam.Config(), hubs_[hub], places_[camera].port, chains_[camera], cam.Enumerations());
  places_[camera].hub = hub;
}

// Adds the hub, then, depth-first, the hubs and cameras on its ports; hub numbers are the index
// plus one.
int Bench::AddHub(const HubDescription& h, int controller, int parentHub, uint32_t parentPort, const std::string& chain) {
  const int index = static_cast<int>(hubs_.size());
  hubs_.emplace_back();
  {
    // The reference lives only in this block because the recursive AddHub calls below emplace into
    // hubs_ and may reallocate it; later code indexes hubs_[index].
    BenchHub& hub = hubs_.back();
    hub.root = parentHub < 0;
    hub.controller = controller;
    hub.parentHub = parentHub;
    hub.parentPort = parentPort;
    hub.ports = h.ports;
    hub.vid = h.vid;
    hub.pid = h.pid;
    hub.number = index + 1;
    hub.instanceId = hub.root ? RootHubInstanceId(chain) : ExternalHubInstanceId(h.vid, h.pid, parentPort, chain);
    hub.name = HubName(hub.instanceId);
    // Sized ports + 1 so that port numbers up to h.ports index directly; -1 marks an empty port.
    hub.cameraAt.assign(h.ports + 1, -1);
    hub.hubAt.assign(h.ports + 1, -1);
  }
  for (const PortDescription& port : h.attached) {
    // A camera on port 2 of a hub on port 3 of root hub 0 gets the chain "hcd0/3/2".
    const std::string here = chain + "/" + std::to_string(port.port);
    if (port.camera) {
      const int cam = static_cast<int>(cameras_.size());
      cameras_.push_back(std::make_unique<SimCamera>(*port.camera, &time_));
      places_.push_back(DerivePlace(*port.camera, hubs_[index], port.port, here));
      places_.back().hub = index;
      chains_.push_back(here);
      hubs_[index].cameraAt[port.port] = cam;
    } else {
      const int child = AddHub(port.hub.front(), controller, index, port.port, here);
      hubs_[index].hubAt[port.port] = child;
    }
  }
  return index;
}

int Bench::FindCamera(const std::string& id) const {
  for (size_t i = 0; i < cameras_.size(); ++i)
    if (cameras_[i]->Config().id == id) return static_cast<int>(i);
  return -1;
}

// Modelled time reads the installed VirtualClock; in real time, or when the installed clock is not
// a VirtualClock, the steady microseconds since Build are used.
uint64_t Bench::ClockMicros() const {
  if (!realTime_)
    if (auto* virtualClock = dynamic_cast<platform::VirtualClock*>(&platform::GetClock()))
      return virtualClock->ElapsedMicroseconds();
  return SteadyMicros() - realStart_;
}

// Lets the modelled time pass: in real time by sleeping for it, otherwise by advancing a
// VirtualClock; with neither, nothing happens.
void Bench::HandOver(uint64_t micros) {
  if (micros == 0) return;
  if (realTime_) {
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
  } else if (auto* virtualClock = dynamic_cast<platform::VirtualClock*>(&platform::GetClock())) {
    virtualClock->Advance(micros);
  }
}

// The time a request spent is the growth of TotalSpent across it. The notices and the handover
// come after mutex_ is released, so a listener that calls back into the bench does not find it
// held.
hr::Status Bench::Request(size_t camera, uint32_t generation, const platform::Guid& propertySet, uint32_t selector,
                          uint32_t node, Direction direction, uint8_t* data, uint32_t length, uint32_t* returned) {
  hr::Status status;
  uint64_t spent;
  bool left = false;
  std::vector<Announcement> announcements;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    announcements = SettleLocked();
    SimCamera& cam = *cameras_[camera];
    if (cam.Generation() != generation || !cam.Connected()) {
      *returned = 0;
      status = hr::kDeviceGone;  // a handle from before the camera left stays dead
      spent = 0;
    } else {
      const uint64_t before = time_.TotalSpent();
      status = cam.Request(propertySet, selector, node, direction, data, length, returned);
      spent = time_.TotalSpent() - before;
      // The request itself may disconnect the camera; its path is then kept for a Left notice sent
      // after the handover.
      left = !cam.Connected();
      path = places_[camera].devicePath;
    }
  }
  Announce(announcements);
  HandOver(spent);
  if (left) Notify(BusChange::Left, path);
  return status;
}

// The caller holds mutex_. Each path is taken before Advance, so a camera that leaves and arrives
// in one settle sends Left with the old path and Arrived with the recomputed one.
std::vector<Bench::Announcement> Bench::SettleLocked() {
  time_.Sync(ClockMicros());
  std::vector<Announcement> list;
  for (size_t i = 0; i < cameras_.size(); ++i) {
    bool left = false, arrived = false;
    const std::string before = places_[i].devicePath;
    cameras_[i]->Advance(time_.Now(), &left, &arrived);
    if (left) list.push_back({BusChange::Left, before});
    if (arrived) {
      RefreshPlace(i);
      list.push_back({BusChange::Arrived, places_[i].devicePath});
    }
  }
  return list;
}

void Bench::Announce(const std::vector<Announcement>& list) {
  for (const Announcement& a : list) Notify(a.change, a.devicePath);
}

// Settles first, so the answer reflects every change due by now.
bool Bench::Present(size_t camera) {
  std::vector<Announcement> announcements;
  bool present;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    announcements = SettleLocked();
    present = cameras_[camera]->Connected();
  }
  Announce(announcements);
  return present;
}

uint32_t Bench::Generation(size_t camera) {
  std::vector<Announcement> announcements;
  uint32_t generation;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    announcements = SettleLocked();
    generation = cameras_[camera]->Generation();
  }
  Announce(announcements);
  return generation;
}

void Bench::SetChangeListener(std::function<void(BusChange, const std::string&)> listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);
  listener_ = std::move(listener);
}

// The listener is copied under listenerMutex_ and called without that lock held, so it may call
// SetChangeListener itself.
void Bench::Notify(BusChange change, const std::string& devicePath) {
  std::function<void(BusChange, const std::string&)> listener;
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener = listener_;
  }
  if (listener) listener(change, devicePath);
}

std::vector<uint8_t> Bench::FlashContents(size_t camera) {
  std::lock_guard<std::mutex> lock(mutex_);
  return cameras_[camera]->Flash().Memory();
}

// Left is sent only when the camera was connected before the call.
void Bench::Disconnect(size_t camera) {
  bool was;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    was = cameras_[camera]->Connected();
    cameras_[camera]->Disconnect();
    path = places_[camera].devicePath;
  }
  if (was) Notify(BusChange::Left, path);
}

// Arrived is sent on every call, with the place recomputed from the enumeration count.
void Bench::Reconnect(size_t camera) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cameras_[camera]->Reconnect();
    RefreshPlace(camera);
    path = places_[camera].devicePath;
  }
  Notify(BusChange::Arrived, path);
}

double Bench::ModelledSeconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<double>(time_.TotalSpent()) / 1e6;
}

// Each image is written on its own; a failed write keeps its dirty flag, so a later Flush retries
// it, and error holds the last failure's message.
bool Bench::Flush(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool ok = true;
  for (auto& cam : cameras_) {
    SpiFlash& flash = cam->Flash();
    if (flash.Dirty()) {
      if (WriteFileAtomically(cam->Config().flashFile, flash.Memory(), error)) flash.ClearDirty();
      else ok = false;
    }
    if (flash.StatusDirty()) {
      const std::vector<uint8_t> status = {flash.Status(0), flash.Status(1)};
      if (WriteFileAtomically(cam->Config().flashFile + ".status", status, error)) flash.ClearStatusDirty();
      else ok = false;
    }
  }
  return ok;
}

}  // namespace zarvex::sim
