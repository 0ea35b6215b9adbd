/*
 * Builds a fake Linux sysfs and /dev tree from a simulated bench and answers the backend's open,
 * close and ioctl calls from that bench. Open loads the bench, installs a virtual clock if none is
 * set, and has Build lay out controllers, hubs, other capture devices and then each present
 * camera, recording every path in maps guarded by mutex_. Each descriptor remembers which camera
 * it reached and that camera's bench generation, so calls after a departure or return fail with
 * ENODEV. Bus changes reported by the bench rebuild a camera's files under the lock and then send
 * add or remove uevents to the registered monitors outside it.
 */
#include "support/fake_kernel/fake_kernel.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/usbdevice_fs.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "sim/usb_descriptors.h"

namespace zarvex::test {
namespace fs = std::filesystem;
using platform::linux_backend::Uevent;
using platform::linux_backend::UeventMonitor;

namespace {

// Formats into a 256-byte stack buffer and returns it as a string; output longer than the buffer
// is cut short by snprintf.
std::string Format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

void Write(const fs::path& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir / name, std::ios::binary) << text;
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces any existing entry at `link` before creating the directory symlink, so rebuilding a
// camera at the same place does not fail on a leftover link.
void Link(const fs::path& link, const fs::path& target) {
  fs::create_directories(link.parent_path());
  std::error_code ec;
  fs::remove(link, ec);
  fs::create_directory_symlink(target, link);
}

// Takes `a` by value so the caller's vector can be moved in and extended without a copy.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The attributes every USB device directory has.
void WriteUsbDevice(const fs::path& dir, uint16_t vid, uint16_t pid, uint16_t bcd, uint8_t deviceClass, int bus,
                    int devnum, int maxchild, const std::vector<uint8_t>& descriptors) {
  // Every attribute file holds one line with a trailing newline, like real sysfs text attributes;
  // ids are four lowercase hex digits.
  fs::create_directories(dir);
  Write(dir, "idVendor", Format("%04x\n", vid));
  Write(dir, "idProduct", Format("%04x\n", pid));
  Write(dir, "bcdDevice", Format("%04x\n", bcd));
  Write(dir, "bDeviceClass", Format("%02x\n", deviceClass));
  Write(dir, "busnum", Format("%d\n", bus));
  Write(dir, "devnum", Format("%d\n", devnum));
  Write(dir, "maxchild", Format("%d\n", maxchild));
  Write(dir, "speed", "480\n");
  WriteBytes(dir / "descriptors", descriptors);
  // MINOR is derived from bus and device number: bus 2, devnum 3 gives (2 - 1) * 128 + 3 - 1 =
  // 130.
  Write(dir, "uevent",
        Format("MAJOR=189\nMINOR=%d\nDEVNAME=bus/usb/%03d/%03d\nDEVTYPE=usb_device\nPRODUCT=%x/%x/%x\nBUSNUM=%03d\nDEVNUM=%03d\n",
               (bus - 1) * 128 + devnum - 1, bus, devnum, vid, pid, bcd, bus, devnum));
}

// What uvcvideo turns the camera's answer into.
int ErrnoOf(hr::Status s) {
  // kMoreData counts as success, so a partial answer still reaches the caller with errno 0.
  if (s == hr::kOk || s == hr::kMoreData) return 0;
  if (s == hr::kDeviceGone) return ENODEV;
  if (s == hr::kNotReady) return EBUSY;
  if (s == sim::kPropertyNotFound || s == sim::kPropertySetNotFound) return ENOENT;
  if (s == sim::kStall) return EPIPE;
  return EIO;
}

// CaptureQuery numbers the topology's vendor units from this id in topology order.
constexpr uint8_t kFirstExtensionUnitId = 3;  // the bench's descriptors number units from 3

}  // namespace

// Per-descriptor state that FindNode fills in and Open stores in fds_; `generation` is the
// camera's bench generation at open time.
struct FakeKernel::OpenFile {
  bool usbfs = false;
  int camera = -1;  // -1: another capture device; usbfs: -2 - hub for a hub
  bool metadata = false;
  uint32_t generation = 0;
};

// Registered in monitors_ by MonitorVideoDevices; the destructor unregisters itself under the
// kernel's lock, so the kernel must outlive every monitor.
class FakeKernel::Monitor final : public UeventMonitor {
 public:
  Monitor(FakeKernel* kernel, std::function<void(const Uevent&)> onEvent) : kernel_(kernel), onEvent(std::move(onEvent)) {}
  ~Monitor() override {
    std::lock_guard<std::mutex> l(kernel_->mutex_);
    auto& m = kernel_->monitors_;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
  }
  FakeKernel* kernel_;
  std::function<void(const Uevent&)> onEvent;
};

// The clock is swapped before the bench opens so the bench runs on virtual time; an already
// installed VirtualClock is left in place and clock_ stays null.
std::unique_ptr<FakeKernel> FakeKernel::Open(const std::string& benchPath, const fs::path& root, std::string* error) {
  std::unique_ptr<FakeKernel> k(new FakeKernel());
  k->previousClock_ = &platform::GetClock();
  if (!dynamic_cast<platform::VirtualClock*>(&platform::GetClock())) {
    k->clock_ = std::make_unique<platform::VirtualClock>();
    platform::SetClock(k->clock_.get());
  }
  k->bench_ = sim::Bench::Open(benchPath, error);
  if (!k->bench_) return nullptr;
  fs::create_directories(root);
  k->root_ = fs::canonical(root);
  k->Build();
  FakeKernel* self = k.get();
  // The listener captures the raw kernel pointer; the destructor clears it before the bench is
  // released.
  k->bench_->SetChangeListener([self](sim::BusChange change, const std::string& path) { self->OnBusChange(change, path); });
  return k;
}

// Clearing the listener first keeps the bench from calling OnBusChange on this object while it is
// being torn down; the previous clock is restored last.
FakeKernel::~FakeKernel() {
  if (bench_) bench_->SetChangeListener(nullptr);
  bench_.reset();
  if (previousClock_) platform::SetClock(previousClock_);
}

void FakeKernel::Build() {
  std::lock_guard<std::mutex> l(mutex_);
  // The three top directories are made even when the bench has no devices, so the backend always
  // finds its roots.
  fs::create_directories(root_ / "sys/class/video4linux");
  fs::create_directories(root_ / "sys/bus/usb/devices");
  fs::create_directories(root_ / "dev/bus/usb");
  const auto& hubs = bench_->Hubs();
  hubDirs_.assign(hubs.size(), {});
  hubNames_.assign(hubs.size(), {});
  hubBus_.assign(hubs.size(), 0);
  // Other capture devices are added first, so they take the lowest video numbers ahead of every
  // camera.
  AddOtherDevices();
  for (size_t c = 0; c < bench_->Controllers().size(); ++c) {
    // Controller c sits at PCI function 0x14 + c and owns bus c + 1: controller 0 is 0000:00:14.0
    // with root hub usb1.
    const fs::path controller = root_ / "sys/devices/pci0000:00" / Format("0000:00:%02zx.0", 0x14 + c);
    fs::create_directories(controller);
    Write(controller, "vendor", "0x8086\n");
    Write(controller, "device", "0xa36d\n");
    const int bus = static_cast<int>(c + 1);
    AddHub(static_cast<size_t>(bench_->Controllers()[c].rootHub), bus, controller, "usb" + std::to_string(bus));
  }
  for (size_t c = 0; c < bench_->CameraCount(); ++c) AddCamera(c);  // node numbers in bench order
}

// Walks the hub tree depth first from a root hub, giving each hub the next device number on its
// bus.
void FakeKernel::AddHub(size_t h, int bus, const fs::path& parentDir, const std::string& name) {
  const sim::BenchHub& hub = bench_->Hubs()[h];
  const fs::path dir = parentDir / name;
  const int devnum = NextDevnum(bus);
  // Root hubs get fixed ids instead of the bench's vid and pid.
  const uint16_t vid = hub.root ? 0x1d6b : hub.vid, pid = hub.root ? 0x0002 : hub.pid;
  WriteUsbDevice(dir, vid, pid, 0x0100, 0x09, bus, devnum, static_cast<int>(hub.ports),
                 Concat(sim::HubDeviceDescriptor(vid, pid), sim::HubConfigurationDescriptor()));
  Link(root_ / "sys/bus/usb/devices" / name, dir);
  const std::string node = (root_ / "dev" / Format("bus/usb/%03d/%03d", bus, devnum)).string();
  fs::create_directories(fs::path(node).parent_path());
  Write(fs::path(node).parent_path(), fs::path(node).filename().string(), "");
  // Hubs are stored as -2 - h (hub 0 becomes -2, hub 1 becomes -3) so they never collide with
  // camera indexes or with -1; UsbControl reverses this.
  usbNodes_[node] = {-2 - static_cast<int>(h), 0};
  hubDirs_[h] = dir;
  // The name must be stored before recursing, because UsbName builds the child names from
  // hubNames_[h].
  hubNames_[h] = name;
  hubBus_[h] = bus;
  // Port numbering starts at 1; entry 0 of hubAt is never read.
  for (uint32_t port = 1; port < hub.hubAt.size(); ++port)
    if (hub.hubAt[port] >= 0) AddHub(static_cast<size_t>(hub.hubAt[port]), bus, dir, UsbName(static_cast<int>(h), port));
}

// Children of a root hub are "<bus>-<port>" and deeper ones append ".<port>": usb1 port 2 gives
// "1-2", then port 4 on that hub gives "1-2.4".
std::string FakeKernel::UsbName(int hub, uint32_t port) const {
  const std::string& parent = hubNames_[static_cast<size_t>(hub)];
  if (parent.rfind("usb", 0) == 0) return parent.substr(3) + "-" + std::to_string(port);
  return parent + "." + std::to_string(port);
}

// Returns the lowest video number not held in nodes_; callers must insert each node before asking
// again, otherwise the same number comes back twice.
int FakeKernel::FreeNodeNumber() const {
  for (int n = 0;; ++n)
    if (!nodes_.count((root_ / "dev" / ("video" + std::to_string(n))).string())) return n;
}

// Adds a video node (reserving its number) under `parent`; its sysfs directory.
static fs::path AddVideoNode(const fs::path& root, const fs::path& parent, int number, int index, const std::string& name) {
  const std::string node = "video" + std::to_string(number);
  const fs::path dir = parent / "video4linux" / node;
  fs::create_directories(dir);
  Write(dir, "name", name + "\n");
  Write(dir, "index", std::to_string(index) + "\n");
  Write(dir, "dev", Format("81:%d\n", number));
  Write(dir, "uevent", Format("MAJOR=81\nMINOR=%d\nDEVNAME=%s\n", number, node.c_str()));
  Link(root / "sys/class/video4linux" / node, dir);
  Write(root / "dev", node, "");
  return dir;
}

void FakeKernel::AddOtherDevices() {
  const auto& others = bench_->OtherDevices();
  for (size_t i = 0; i < others.size(); ++i) {
    const int n = FreeNodeNumber();
    nodes_[(root_ / "dev" / ("video" + std::to_string(n))).string()] = {-1, false};
    AddVideoNode(root_, root_ / "sys/devices/platform" / Format("capture.%zu", i), n, 0, others[i].friendlyName);
  }
}

void FakeKernel::AddCamera(size_t camera) {
  // An absent camera adds nothing, so it has no cameraFiles_ or cameraNodes_ entry until it
  // arrives.
  if (!bench_->Present(camera)) return;
  const sim::CameraPlace& place = bench_->Place(camera);
  const sim::CameraConfig& c = bench_->Config(camera);
  const int bus = hubBus_[static_cast<size_t>(place.hub)];
  const std::string name = UsbName(place.hub, place.port);
  const fs::path dir = hubDirs_[static_cast<size_t>(place.hub)] / name;
  // NextDevnum only counts up, so a camera that comes back gets a new device number and a new
  // usbfs path.
  const int devnum = NextDevnum(bus);
  WriteUsbDevice(dir, c.vid, c.pid, c.bcdDevice, 0xEF, bus, devnum, 0,
                 Concat(sim::CameraDeviceDescriptor(c), sim::CameraConfigurationDescriptor(c)));
  if (!c.manufacturer.empty()) Write(dir, "manufacturer", c.manufacturer + "\n");
  if (!c.product.empty()) Write(dir, "product", c.product + "\n");
  if (!c.serial.empty()) Write(dir, "serial", c.serial + "\n");
  // Collects every path this camera adds, so that RemoveCamera can delete them and drop their map
  // entries by the same keys.
  std::vector<std::string>& files = cameraFiles_[camera];
  files = {dir.string(), (root_ / "sys/bus/usb/devices" / name).string()};
  Link(files.back(), dir);
  const std::string usbNode = (root_ / "dev" / Format("bus/usb/%03d/%03d", bus, devnum)).string();
  Write(fs::path(usbNode).parent_path(), fs::path(usbNode).filename().string(), "");
  usbNodes_[usbNode] = {static_cast<int>(camera), 0};
  files.push_back(usbNode);

  // Control interface "<name>:1.<n>" and streaming interface "<name>:1.<n+1>": a camera at 1-2
  // with interface 0 gets 1-2:1.0 and 1-2:1.1.
  const fs::path control = dir / Format("%s:1.%u", name.c_str(), c.interfaceNumber);
  fs::create_directories(control);
  Write(control, "bInterfaceNumber", Format("%02x\n", c.interfaceNumber));
  Write(control, "bInterfaceClass", "0e\n");
  Write(control, "bInterfaceSubClass", "01\n");
  const fs::path streaming = dir / Format("%s:1.%u", name.c_str(), c.interfaceNumber + 1);
  fs::create_directories(streaming);
  Write(streaming, "bInterfaceNumber", Format("%02x\n", c.interfaceNumber + 1));
  Write(streaming, "bInterfaceClass", "0e\n");
  Write(streaming, "bInterfaceSubClass", "02\n");

  std::pair<std::string, std::string> devs;
  // Index 0 is the capture node and index 1 the metadata node, both under the control interface
  // and both using the place's friendly name.
  for (int index = 0; index < 2; ++index) {
    const int n = FreeNodeNumber();
    const std::string dev = (root_ / "dev" / ("video" + std::to_string(n))).string();
    nodes_[dev] = {static_cast<int>(camera), index == 1};
    AddVideoNode(root_, control, n, index, place.friendlyName);
    files.push_back((root_ / "sys/class/video4linux" / ("video" + std::to_string(n))).string());
    files.push_back(dev);
    (index == 0 ? devs.first : devs.second) = dev;
  }
  cameraNodes_[camera] = devs;
}

// Removing an unknown or absent camera does nothing; errors from deleting files are ignored.
void FakeKernel::RemoveCamera(size_t camera) {
  auto it = cameraFiles_.find(camera);
  if (it == cameraFiles_.end()) return;
  std::error_code ec;
  for (const std::string& f : it->second) {
    fs::remove_all(f, ec);
    nodes_.erase(f);
    usbNodes_.erase(f);
  }
  cameraFiles_.erase(it);
  cameraNodes_.erase(camera);
}

// Finds the camera by device path, keeping the last match; a path that no camera occupies is
// ignored.
void FakeKernel::OnBusChange(sim::BusChange change, const std::string& devicePath) {
  size_t camera = bench_->CameraCount();
  for (size_t c = 0; c < bench_->CameraCount(); ++c)
    if (bench_->Place(c).devicePath == devicePath) camera = c;
  if (camera == bench_->CameraCount()) return;
  std::vector<std::string> sysPaths;
  {
    std::lock_guard<std::mutex> l(mutex_);
    // Resolves the video4linux class links to their real directories, which only works while the
    // camera's files exist.
    auto nodeDirs = [&] {
      std::vector<std::string> dirs;
      if (auto it = cameraNodes_.find(camera); it != cameraNodes_.end())
        for (const std::string& dev : {it->second.first, it->second.second})
          dirs.push_back(fs::canonical(root_ / "sys/class/video4linux" / fs::path(dev).filename()).string());
      return dirs;
    };
    // On departure the paths are resolved before the files are deleted; on arrival they are
    // resolved after the files are rebuilt.
    if (change == sim::BusChange::Left) {
      sysPaths = nodeDirs();
      RemoveCamera(camera);
    } else {
      RemoveCamera(camera);  // a camera that comes back without having left
      AddCamera(camera);
      sysPaths = nodeDirs();
    }
  }
  // Uevents are sent after the lock is released, since callbacks may call back into the kernel.
  for (const std::string& p : sysPaths) Emit(change == sim::BusChange::Left ? "remove" : "add", p);
}

void FakeKernel::Emit(const std::string& action, const std::string& sysPath) {
  // Callbacks are copied under the lock and run without it, so a monitor may be added or destroyed
  // from inside a callback.
  std::vector<std::function<void(const Uevent&)>> callbacks;
  {
    std::lock_guard<std::mutex> l(mutex_);
    for (Monitor* m : monitors_) callbacks.push_back(m->onEvent);
  }
  for (auto& cb : callbacks) cb(Uevent{action, sysPath});
}

std::unique_ptr<UeventMonitor> FakeKernel::MonitorVideoDevices(std::function<void(const Uevent&)> onEvent) {
  auto m = std::make_unique<Monitor>(this, std::move(onEvent));
  std::lock_guard<std::mutex> l(mutex_);
  monitors_.push_back(m.get());
  return m;
}

std::string FakeKernel::CaptureNode(size_t camera) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = cameraNodes_.find(camera);
  return it == cameraNodes_.end() ? std::string() : it->second.first;
}

std::string FakeKernel::MetadataNode(size_t camera) const {
  std::lock_guard<std::mutex> l(mutex_);
  auto it = cameraNodes_.find(camera);
  return it == cameraNodes_.end() ? std::string() : it->second.second;
}

// Capture and metadata nodes are looked up before usbfs nodes; the second member of a usbNodes_
// entry is not read here.
bool FakeKernel::FindNode(const std::string& path, OpenFile* f) const {
  if (auto it = nodes_.find(path); it != nodes_.end()) {
    f->camera = it->second.first;
    f->metadata = it->second.second;
    return true;
  }
  if (auto u = usbNodes_.find(path); u != usbNodes_.end()) {
    f->usbfs = true;
    f->camera = u->second.first;
    return true;
  }
  return false;
}

int FakeKernel::Open(const std::string& path, int) {
  auto f = std::make_shared<OpenFile>();
  {
    std::lock_guard<std::mutex> l(mutex_);
    // An injected open failure applies to every path, existing or not.
    if (openErrno_) return -openErrno_;
    if (!FindNode(path, f.get())) return -ENOENT;
  }
  // Asking the bench brings it up to the clock, and a camera that leaves or comes back then is
  // announced to OnBusChange, which takes the lock: so not under it. A node that went away
  // meanwhile is gone for this open too.
  if (f->camera >= 0) f->generation = bench_->Generation(static_cast<size_t>(f->camera));
  std::lock_guard<std::mutex> l(mutex_);
  OpenFile again;
  // Checks the node again after the unlocked bench call, because a camera that left in the
  // meantime has lost its paths.
  if (!FindNode(path, &again)) return -ENOENT;
  // Descriptors are counted up from 1000 and never reused; the flags argument is ignored.
  const int fd = nextFd_++;
  fds_[fd] = f;
  return fd;
}

void FakeKernel::Close(int fd) {
  std::lock_guard<std::mutex> l(mutex_);
  fds_.erase(fd);
}

int FakeKernel::Ioctl(int fd, unsigned long request, void* argument) {
  std::shared_ptr<OpenFile> f;
  {
    std::lock_guard<std::mutex> l(mutex_);
    auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    f = it->second;
  }
  if (f->camera >= 0) {
    const auto c = static_cast<size_t>(f->camera);
    // A descriptor from before a departure stays dead even after the camera returns, because the
    // bench generation no longer matches.
    if (!bench_->Present(c) || bench_->Generation(c) != f->generation) return -ENODEV;
  }
  if (request == VIDIOC_QUERYCAP && !f->usbfs) {
    auto* caps = static_cast<v4l2_capability*>(argument);
    *caps = v4l2_capability{};
    std::strncpy(reinterpret_cast<char*>(caps->driver), f->camera >= 0 ? "uvcvideo" : "capture", sizeof caps->driver - 1);
    const uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    const uint32_t meta = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    // The capabilities field always reports both capture and metadata, while device_caps reports
    // only the kind of this node.
    caps->capabilities = capture | meta | V4L2_CAP_DEVICE_CAPS;
    caps->device_caps = f->metadata ? meta : capture;
    return 0;
  }
  // Extension-unit queries are served only on a camera's capture node; everything else, including
  // usbfs descriptors, gets ENOTTY.
  if (request == UVCIOC_CTRL_QUERY && !f->usbfs && f->camera >= 0 && !f->metadata) return CaptureQuery(*f, argument);
  if (request == USBDEVFS_CONTROL && f->usbfs) return UsbControl(*f, argument);
  return -ENOTTY;
}

int FakeKernel::CaptureQuery(const OpenFile& f, void* argument) {
  {
    std::lock_guard<std::mutex> l(mutex_);
    // Injected failures are used up one per query, before the camera is reached.
    if (queryFailures_ > 0) {
      --queryFailures_;
      return -queryErrno_;
    }
  }
  auto* q = static_cast<uvc_xu_control_query*>(argument);
  const auto camera = static_cast<size_t>(f.camera);
  const auto& topology = bench_->Config(camera).topology;
  uint32_t node = UINT32_MAX;
  for (uint32_t i = 0, unit = kFirstExtensionUnitId; i < topology.size(); ++i) {
    if (topology[i].kind != sim::NodeKind::VendorUnit) continue;
    // With topology [terminal, vendor, vendor], unit 3 maps to node 1 and unit 4 to node 2;
    // unknown units give ENOENT.
    if (unit++ == q->unit) node = i;
  }
  if (node == UINT32_MAX) return -ENOENT;
  sim::Direction direction;
  switch (q->query) {
    case UVC_GET_LEN:
      // GET_LEN needs a two-byte buffer for the little-endian length.
      if (q->size != 2) return -EINVAL;
      direction = sim::Direction::Length;
      break;
    case UVC_GET_CUR: direction = sim::Direction::Get; break;
    case UVC_SET_CUR: direction = sim::Direction::Set; break;
    default: return -EINVAL;
  }
  uint32_t returned = 0;
  const bool length = direction == sim::Direction::Length;
  // A length query passes no buffer, so the bench only reports the size through `returned`.
  const hr::Status s = bench_->Request(camera, f.generation, topology[node].propertySet, q->selector, node, direction,
                                       length ? nullptr : q->data, length ? 0 : q->size, &returned);
  if (const int e = ErrnoOf(s)) return -e;
  if (length) {
    // A length of 0x0102 is stored as data[0] = 0x02, data[1] = 0x01.
    q->data[0] = static_cast<uint8_t>(returned);
    q->data[1] = static_cast<uint8_t>(returned >> 8);
  }
  return 0;
}

int FakeKernel::UsbControl(const OpenFile& f, void* argument) {
  auto* t = static_cast<usbdevfs_ctrltransfer*>(argument);
  // Only the standard device-to-host GET_DESCRIPTOR request is answered; any other request stalls
  // with EPIPE.
  if (t->bRequestType != 0x80 || t->bRequest != 6) return -EPIPE;
  // wValue carries the descriptor type in its high byte and the string index in its low byte.
  const uint8_t type = static_cast<uint8_t>(t->wValue >> 8), index = static_cast<uint8_t>(t->wValue);
  std::vector<uint8_t> d;
  bool known = true;
  if (f.camera >= 0) {
    const sim::CameraConfig& c = bench_->Config(static_cast<size_t>(f.camera));
    if (type == 1) d = sim::CameraDeviceDescriptor(c);
    else if (type == 2) d = sim::CameraConfigurationDescriptor(c);
    else if (type == 3) known = sim::CameraStringDescriptor(c, index, &d);
    else known = false;
  } else {
    // Hubs answer device and configuration descriptors only; string requests stall.
    const sim::BenchHub& hub = bench_->Hubs()[static_cast<size_t>(-2 - f.camera)];
    if (type == 1) d = sim::HubDeviceDescriptor(hub.vid, hub.pid);
    else if (type == 2) d = sim::HubConfigurationDescriptor();
    else known = false;
  }
  if (!known) return -EPIPE;  // the device stalls
  // The answer is cut to wLength and the byte count returned: an 8-byte request for an 18-byte
  // device descriptor copies 8 bytes.
  const size_t n = std::min<size_t>(d.size(), t->wLength);
  std::memcpy(t->data, d.data(), n);
  return static_cast<int>(n);
}

}  // namespace zarvex::test
