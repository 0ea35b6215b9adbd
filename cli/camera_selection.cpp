/*
 * Sets up where cameras come from and picks one camera from the command-line options.
 * CameraBackend::Start uses a bench file named by --bench or ZARVEX_BENCH, after checking the
 * file's size and waiting on its flock. With neither, it installs the Linux services over the
 * context's kernel. AddCameraOptions registers mutually exclusive selectors, and OpenChosenCamera
 * maps each one to an init call on the camera, or to a survey for serial and USB id. Failures are
 * reported through the context before null is returned, and a choice that matched nothing lists
 * the surveyed cameras.
 */
#include "cli/camera_selection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "backends/bench/install.h"
#include "backends/linux/install.h"
#include "cli/cli_text.h"
#include "cli/failure_report.h"
#include "cli/input_file.h"
#include "platform/os/clock.h"
#include "platform/os/status_detail.h"

namespace zarvex::cli {
namespace {

// A bench file is a small description of a USB tree; anything bigger is not one.
constexpr size_t kBenchFileLimit = size_t{16} << 20;
// The pause between lock probes in WaitForBench.
constexpr uint32_t kLockPollMillis = 100;

// True while another program holds the bench file's lock. The probe lets it go at once: the
// bench takes the lock itself when it opens.
bool BenchBusy(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // the bench's own open reports it
  // Only EWOULDBLOCK counts as busy, so any other flock error counts as free. A probe that
  // succeeds holds the lock until close releases it.
  const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy;
}

// Waits up to `seconds` on the platform clock for the lock to be free; false when it is not.
bool WaitForBench(const std::string& path, double seconds) {
  const uint32_t start = platform::GetTickCount();
  // Seconds become milliseconds and are truncated: --wait 0.25 gives 250. With --wait 0, the first
  // busy probe fails at once because the elapsed time is already >= 0. The unsigned subtraction
  // stays correct when the tick counter wraps.
  const auto limit = static_cast<uint32_t>(seconds * 1000);
  while (BenchBusy(path)) {
    if (platform::GetTickCount() - start >= limit) return false;
    platform::Sleep(kLockPollMillis);
  }
  return true;
}

// Empty text counts as blank, since all_of over no characters is true.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// An empty selector (an unset variable in a line script) must not fall back to camera 0.
const CLI::Validator kNotBlank(
    [](std::string& text) { return Blank(text) ? std::string("an empty or blank value chooses no camera") : std::string(); },
    "TEXT");

// Takes one to four hex digits, in either case, on each side of the first colon, so "45:6366"
// gives a vid of 0x0045. A second colon fails because ':' is not a hex digit. The digit check also
// rejects the signs and spaces that strtoul would accept.
bool ParseUsb(const std::string& text, uint16_t* vid, uint16_t* pid) {
  const auto colon = text.find(':');
  auto hex4 = [](const std::string& part, uint16_t* out) {
    if (part.empty() || part.size() > 4) return false;
    for (char c : part) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    *out = static_cast<uint16_t>(std::strtoul(part.c_str(), nullptr, 16));
    return true;
  };
  return colon != std::string::npos && hex4(text.substr(0, colon), vid) && hex4(text.substr(colon + 1), pid);
}

const CLI::Validator kUsbId(
    [](std::string& text) {
      uint16_t vid = 0, pid = 0;
      return ParseUsb(text, &vid, &pid) ? std::string() : "\"" + text + "\" is not VID:PID in hexadecimal (for instance 0C45:6366)";
    },
    "VID:PID");

// These pointers point into `cameras`, so they stay valid only while that vector lives unchanged.
std::vector<const SurveyedCamera*> All(const std::vector<SurveyedCamera>& cameras) {
  std::vector<const SurveyedCamera*> all;
  for (const auto& c : cameras) all.push_back(&c);
  return all;
}

// --camera-serial and --usb: exactly one camera of one survey must match.
std::unique_ptr<camera> OpenBySurvey(const CameraOptions& options, Context& context) {
  // The survey opens every camera it counts and keeps all the handles until this function returns.
  // Only the matched handle is moved out.
  std::vector<SurveyedCamera> cameras = SurveyCameras();
  uint16_t vid = 0, pid = 0;
  // --camera-serial excludes --usb, so with a serial vid and pid stay 0 and go unused. A given
  // --usb has already passed kUsbId.
  ParseUsb(options.usb, &vid, &pid);
  std::vector<const SurveyedCamera*> matches;
  for (const auto& c : cameras) {
    // Only cameras that opened are candidates, even for a USB-id match whose VID and PID come from
    // the listing alone.
    if (c.status != status::kOk) continue;
    const bool match = options.serial.empty() ? c.where.VID == vid && c.where.PID == pid : c.serial == options.serial;
    if (match) matches.push_back(&c);
  }
  const std::string what = options.serial.empty() ? "USB id " + options.usb : "serial \"" + options.serial + "\"";
  if (matches.empty()) {
    ReportError(context, kExitFailed, "no camera with " + what + "; the cameras there are:" + DescribeForPeople(All(cameras)));
    return nullptr;
  }
  if (matches.size() > 1) {
    ReportError(context, kExitFailed,
                std::to_string(matches.size()) + " cameras have " + what + "; choose one with --index or --location:" +
                    DescribeForPeople(matches));
    return nullptr;
  }
  // SurveyCameras sets index from its loop counter, so index is the position in the vector. The
  // remaining handles are destroyed on return.
  return std::move(cameras[static_cast<size_t>(matches.front()->index)].handle);
}

// A failed choice lists the cameras there are, so that the engineer can find the right one.
void ReportNoMatch(Context& context, const std::string& what, Status s) {
  // Only these two statuses mean that nothing was found at the chosen place. Any other failure is
  // reported with the system's detail and without a survey.
  if (s != status::kNothingToDo && s != status::kNoDeviceAtLocation)
    return ReportFailure(context, what, s, platform::StatusDetail(s));
  // This runs after OpenChosenCamera has dropped its failed handle, so the list shows the cameras
  // as a new count sees them.
  const std::vector<SurveyedCamera> cameras = SurveyCameras();
  ReportStatus(context,
               "no camera " + what + " (" + Hex(static_cast<uint32_t>(s), 8) + "); the cameras there are:" +
                   DescribeForPeople(All(cameras)),
               s);
}

}  // namespace

// Start sets one of the two, and Ready is true when either is set.
struct CameraBackend::Impl {
  std::unique_ptr<platform::bench::BenchServices> bench;
  std::unique_ptr<platform::linux_backend::LinuxServices> system;  // the real cameras
};

CameraBackend::CameraBackend() : impl_(std::make_unique<Impl>()) {}
CameraBackend::~CameraBackend() = default;

bool CameraBackend::Start(const CameraOptions& options, Context& context) {
  std::string path = options.bench;
  if (path.empty()) {
    // --bench takes precedence over the variable, and an empty variable counts as unset.
    if (const char* env = std::getenv("ZARVEX_BENCH"); env && *env) path = env;
  }
  if (path.empty()) {
    // A test program can put its own kernel in the context; without one, the running system's
    // kernel is used.
    impl_->system = std::make_unique<platform::linux_backend::LinuxServices>(
        context.kernel ? context.kernel : &platform::linux_backend::SystemKernel());
    return true;
  }
  FileProblem problem;
  // The file check runs before any lock wait, so a bad path fails with the usage status at once.
  if (!CheckInputFile(path, kBenchFileLimit, &problem)) {
    ReportError(context, kExitUsage, "cannot open the bench: " + problem.message);
    return false;
  }
  if (!WaitForBench(path, options.wait)) {
    ReportError(context, kExitBusy, "the bench " + path + " is busy (another program has it open); --wait SECONDS waits for it");
    return false;
  }
  std::string error;
  impl_->bench = platform::bench::Open(path, &error);
  if (!impl_->bench) {
    // Another program may have taken the lock since the probe.
    const bool busy = BenchBusy(path);
    ReportError(context, busy ? kExitBusy : kExitUsage, "cannot open the bench: " + error);
    return false;
  }
  return true;
}

bool CameraBackend::Ready() const { return impl_->bench || impl_->system; }

const char* CameraBackend::Explain() {
  return "no camera backend serves this process; name a bench file with --bench FILE or ZARVEX_BENCH";
}

void AddBackendOptions(CLI::App& command, CameraOptions& options, Context& context) {
  command.add_option("--bench", options.bench, "bench file to use instead of the system's cameras");
  // The range caps the wait at one hour.
  command.add_option("--wait", options.wait, "wait up to SECONDS for a bench another program has open (default 0)")
      ->check(CLI::Range(0.0, 3600.0))
      ->option_text("SECONDS");
  command.add_flag("--json", context.json, "print JSON");
}

void AddCameraOptions(CLI::App& command, CameraOptions& options, Context& context) {
  AddBackendOptions(command, options, context);
  auto* index = command.add_option("--index", options.index, "camera index in the list (default 0)")
                    ->check(CLI::Range(0, 999))
                    ->option_text("N");
  auto* location = command.add_option("--location", options.location,
                                      "camera whose location text occurs in TEXT (its exact location text does)")
                       ->check(kNotBlank);
  auto* hub = command.add_option("--hub", options.hub, "hub instance id (with --port)")->check(kNotBlank);
  auto* port = command.add_option("--port", options.port, "port on that hub")->check(CLI::Range(1, 255))->option_text("N");
  auto* serial = command.add_option("--camera-serial", options.serial, "camera whose USB serial-number string is TEXT")
                     ->check(kNotBlank);
  auto* usb = command.add_option("--usb", options.usb, "camera with this USB vendor and product id")->check(kUsbId);
  // A hub needs a port and a port needs a hub, so each option requires the other.
  hub->needs(port);
  port->needs(hub);
  // --port is left out because it is tied to --hub. Each pair of these five selectors excludes
  // each other, so at most one can be given; with none, the default index 0 applies.
  const std::vector<CLI::Option*> choices{index, location, hub, serial, usb};
  for (CLI::Option* a : choices) {
    for (CLI::Option* b : choices) {
      if (a != b) a->excludes(b);
    }
  }
}

std::unique_ptr<camera> OpenChosenCamera(const CameraOptions& options, Context& context) {
  // A serial or USB id needs descriptor data from every camera, so it goes through a full survey.
  // The other selectors open the camera directly.
  if (!options.serial.empty() || !options.usb.empty()) return OpenBySurvey(options, context);
  auto cam = std::make_unique<camera>();
  Status s;
  std::string what;
  if (!options.location.empty()) {
    s = cam->VantrelCam_Init_Location(options.location.c_str());
    what = "at location \"" + options.location + "\"";
  } else if (!options.hub.empty()) {
    s = cam->VantrelCam_Init_Hub_Port(options.hub.c_str(), options.port);
    what = "on port " + std::to_string(options.port) + " of " + options.hub;
  } else {
    // This branch also runs when no selector was given, with index 0.
    s = cam->VantrelCam_Init_IC('e', options.index);
    what = "with index " + std::to_string(options.index);
  }
  if (s == status::kOk) return cam;
  cam.reset();  // the survey counts afresh
  ReportNoMatch(context, what, s);
  return nullptr;
}

std::unique_ptr<camera> StartAndOpenChosenCamera(const CameraOptions& options, Context& context, CameraBackend& backend) {
  if (!backend.Start(options, context)) return nullptr;
  if (!backend.Ready()) {
    ReportError(context, kExitFailed, CameraBackend::Explain());
    return nullptr;
  }
  return OpenChosenCamera(options, context);
}

Status ReopenAfterRestart(camera& cam, const DeviceLocation& where) {
  constexpr uint32_t kLookEveryMs = 250;
  // The camera gets time to leave the bus before the old handle is closed and polling starts, so
  // polling does not find it before it has gone.
  platform::Sleep(kLeaveWithinMs);
  cam.Close();
  const uint32_t start = platform::GetTickCount();
  while (true) {
    const Status s = cam.VantrelCam_Init_Hub_Port(where.hubId, where.port);
    // The status of the last attempt is returned once the limit passes, so a camera that never
    // returns yields its final failure.
    if (s == status::kOk || platform::GetTickCount() - start >= kBackWithinMs) return s;
    platform::Sleep(kLookEveryMs);
  }
}

std::string NotBackText(const DeviceLocation& where) {
  // kBackWithinMs / 1000 is integer division: 10000 gives "10 s".
  return "the camera did not come back on port " + std::to_string(where.port) + " of hub \"" +
         Latin1ToUtf8(where.hubId) + "\" within " + std::to_string(kBackWithinMs / 1000) + " s";
}

}  // namespace zarvex::cli
