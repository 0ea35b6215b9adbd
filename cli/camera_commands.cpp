// "list": every camera the library counts, with its chip, flash part, USB identity, place on
// the USB tree and descriptor strings. "info": the same for one chosen camera.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "cli/camera_selection.h"
#include "cli/camera_survey.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "zarvex/camera.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// Where a camera is: also known for a camera that cannot be opened.
void AddPlace(ordered_json& j, const DeviceLocation& where) {
  // Both describe paths call this, so every camera entry has vid, pid, rev, port, mi, hubId,
  // location and devicePath. PrintCameraText reads these without checking.
  j["vid"] = where.VID;
  j["pid"] = where.PID;
  j["rev"] = where.REV;
  j["port"] = where.port;
  j["mi"] = where.MI;
  // Text fields are converted from Latin-1 because the JSON dump throws on invalid UTF-8.
  j["hubId"] = Latin1ToUtf8(where.hubId);
  j["location"] = Latin1ToUtf8(where.location);
  j["devicePath"] = Latin1ToUtf8(where.devicePath);
}

// Everything about one open camera.
ordered_json DescribeOpenCamera(camera& cam) {
  // The getters' statuses are ignored. The 'd' codes and the zeroed buffers are what gets shown
  // when a getter writes nothing.
  char code = 'd', subCode = 'd';
  cam.Get_ASICType(&code);
  cam.Get_ASICSubType(&subCode);
  uint8_t flashType = 0;
  cam.Get_FlashType(&flashType);  // 1 when no part was found: the type stays 0
  uint32_t flashSize = 0;
  char flashName[32] = {};
  cam.Get_FlashSize(flashType, &flashSize);
  cam.Get_FlashTypeName(flashType, flashName);
  DeviceLocation where;
  cam.Get_information_OS(&where);
  char manufacturer[64] = {}, product[64] = {}, serial[64] = {};
  cam.GetDescriptorString(manufacturer, product, serial);

  ordered_json j;
  // An opened camera reports status 0 in the same hex form as a failure's status.
  j["status"] = Hex(0, 8);
  j["name"] = Latin1ToUtf8(where.friendlyName);
  j["chipCode"] = std::string(1, code);
  j["chipSubCode"] = std::string(1, subCode);
  j["chip"] = ChipModelName(code);
  j["flashType"] = flashType;
  j["flashName"] = Latin1ToUtf8(flashName);
  j["flashSize"] = flashSize;
  AddPlace(j, where);
  j["manufacturer"] = Latin1ToUtf8(manufacturer);
  j["product"] = Latin1ToUtf8(product);
  j["serial"] = Latin1ToUtf8(serial);
  return j;
}

ordered_json DescribeSurveyed(SurveyedCamera& c) {
  // ordered_json keeps insertion order, so index comes first and the open camera's fields follow
  // it through update.
  ordered_json j{{"index", c.index}};
  if (c.status == status::kOk) {
    j.update(DescribeOpenCamera(*c.handle));
    return j;
  }
  // A camera that cannot be opened gets status, statusText, an optional reason and its place, but
  // no name, chip or strings. statusText is the key that PrintCameraText tests.
  j["status"] = Hex(static_cast<uint32_t>(c.status), 8);
  j["statusText"] = Latin1ToUtf8(StatusText(c.status).c_str());
  if (!c.reason.empty()) j["reason"] = Latin1ToUtf8(c.reason.c_str());
  AddPlace(j, c.where);
  return j;
}

// Called only for keys that the printed entry always carries.
std::string Text(const ordered_json& j, const char* key) { return j[key].get<std::string>(); }

void PrintCameraText(const ordered_json& c) {
  // info output has no index, so this prefix is left out.
  if (c.contains("index")) std::printf("[%d] ", c["index"].get<int>());
  if (c.contains("statusText")) {
    std::printf("cannot be opened: %s %s\n", Text(c, "status").c_str(), Text(c, "statusText").c_str());
  } else {
    std::printf("%s\n", Text(c, "name").c_str());
    std::printf("    chip %s (code %s/%s), flash type %d %s, %u bytes\n", Text(c, "chip").c_str(), Text(c, "chipCode").c_str(),
                Text(c, "chipSubCode").c_str(), c["flashType"].get<int>(), Text(c, "flashName").c_str(),
                c["flashSize"].get<unsigned>());
  }
  std::printf("    VID %s PID %s REV %s, port %d MI %d on %s\n", Hex(c["vid"].get<unsigned>(), 4).c_str(),
              Hex(c["pid"].get<unsigned>(), 4).c_str(), Hex(c["rev"].get<unsigned>(), 4).c_str(), c["port"].get<int>(),
              c["mi"].get<int>(), Text(c, "hubId").c_str());
  std::printf("    location \"%s\"\n", Text(c, "location").c_str());
  // serial is present only for an opened camera.
  if (c.contains("serial")) {
    std::printf("    strings \"%s\" \"%s\" \"%s\"\n", Text(c, "manufacturer").c_str(), Text(c, "product").c_str(),
                Text(c, "serial").c_str());
  }
}

// Cameras of a second count that the first did not list: they were not ready then (the
// transport had waited as long as it may) and are ready now. Reported, never dropped in
// silence; they get an index by the next list.
std::vector<DeviceLocation> CamerasLateForTheCount(const std::vector<DeviceLocation>& counted) {
  std::vector<DeviceLocation> late;
  int count = 0;
  // count starts at 0, so a count that writes nothing gives no late cameras.
  m_cam_finder::Howmany_Vantrel_Camera(&count);
  for (int i = 0; i < count; ++i) {
    DeviceLocation where;
    // Entries whose location cannot be read are skipped. A camera is matched against the first
    // count by its device path alone.
    if (m_cam_finder::Listed_Camera_Location(i, &where) != status::kOk) continue;
    const bool listed = std::any_of(counted.begin(), counted.end(), [&](const DeviceLocation& c) {
      return std::string(c.devicePath) == where.devicePath;
    });
    if (!listed) late.push_back(where);
  }
  return late;
}

void RunList(const CameraOptions& options, Context& context) {
  CameraBackend backend;
  // When Start fails, nothing is printed here.
  if (!backend.Start(options, context)) return;
  // A backend that is not ready is explained on stderr, and the run still prints an empty list.
  if (!backend.Ready()) std::fprintf(stderr, "zarvex-cli: %s\n", CameraBackend::Explain());
  ordered_json cameras = ordered_json::array();
  std::vector<std::tuple<int, Status, std::string>> unopened;
  std::vector<DeviceLocation> counted, late;
  if (backend.Ready()) {
    std::vector<SurveyedCamera> surveyed = SurveyCameras();
    for (SurveyedCamera& c : surveyed) {
      cameras.push_back(DescribeSurveyed(c));
      counted.push_back(c.where);
      // Failures are kept for after the printing; the reason text is copied before the handles go.
      if (c.status != status::kOk) unopened.emplace_back(c.index, c.status, c.reason);
    }
    surveyed.clear();  // the handles go before the second count
    late = CamerasLateForTheCount(counted);
  }
  ordered_json lateJson = ordered_json::array();
  for (const DeviceLocation& where : late) {
    ordered_json j;
    AddPlace(j, where);
    lateJson.push_back(j);
  }
  if (context.json) {
    // JSON output always has both arrays, even when they are empty.
    PrintJson(context, ordered_json{{"cameras", cameras}, {"notReadyDuringCount", lateJson}}.dump(2));
  } else if (cameras.empty()) {
    // In text form late cameras are not listed; they appear only in the errors that follow.
    std::printf("no cameras\n");
  } else {
    for (const auto& c : cameras) PrintCameraText(c);
  }
  // The list is printed whole first; then each camera that could not be opened, or that was
  // not ready during the count, fails the run.
  for (const auto& [index, s, reason] : unopened)
    ReportFailure(context, "opening camera " + std::to_string(index), s, reason);
  // Each late camera is reported with its location, port and hub, so it can be found again.
  for (const DeviceLocation& where : late) {
    ReportError(context, kExitFailed,
                std::string("the camera at location \"") + Latin1ToUtf8(where.location) + "\" (port " +
                    std::to_string(where.port) + " of hub \"" + Latin1ToUtf8(where.hubId) +
                    "\") was not ready during the count; it is now: run list again");
  }
}

void RunInfo(const CameraOptions& options, Context& context) {
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  // Unlike list, info fails outright when the backend is not ready.
  if (!backend.Ready()) return ReportError(context, kExitFailed, CameraBackend::Explain());
  const auto cam = OpenChosenCamera(options, context);
  // A null camera means OpenChosenCamera gave none; nothing more is printed here.
  if (!cam) return;
  const ordered_json j = DescribeOpenCamera(*cam);
  if (context.json) {
    PrintJson(context, j.dump(2));
  } else {
    PrintCameraText(j);
  }
}

}  // namespace

void RegisterCameraCommands(CLI::App& app, Context& context) {
  // The options live in a shared_ptr held by the callback, so they outlive this function. CLI11
  // fills them during parsing, and the callback runs after that.
  auto listOptions = std::make_shared<CameraOptions>();
  auto* list = app.add_subcommand("list", "list the cameras with chip, flash part, USB identity and place");
  // list takes only the backend options, since it walks every camera; info adds the choice of
  // camera.
  AddBackendOptions(*list, *listOptions, context);
  // context is captured by reference, so it must outlive the app's parse.
  list->callback([listOptions, &context] { RunList(*listOptions, context); });
  auto infoOptions = std::make_shared<CameraOptions>();
  auto* info = app.add_subcommand("info", "everything about one camera: identity, chip, flash part, place, strings");
  AddCameraOptions(*info, *infoOptions, context);
  info->callback([infoOptions, &context] { RunInfo(*infoOptions, context); });
  // The register commands are added to the same app here.
  RegisterRegisterCommands(app, context);
}

}  // namespace zarvex::cli
