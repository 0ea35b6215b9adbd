// "reset [--rom]": restarts the chosen camera (its family's soft reset) or brings it into its
// boot ROM, then reports the camera as it is afterwards: a camera that left the bus for the
// restart is waited for on its hub port and described as the new device it came back as.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/camera_description.h"
#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "zarvex/camera.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

void RunReset(bool rom, const CameraOptions& options, Context& context) {
  CameraBackend backend;
  const auto cam = StartAndOpenChosenCamera(options, context, backend);
  if (!cam) return;
  DeviceLocation before;
  cam->Get_information_OS(&before);
  const char* what = rom ? "resetting the camera into its boot ROM" : "resetting the camera";
  const Status s = rom ? cam->ResetToROMBeforeDL() : cam->Reset();
  // A chip that leaves the bus before it acknowledges the write has done what it was told.
  if (s != status::kOk && s != status::kDeviceGone) return ReportFailure(context, what, s);
  if (!cam->hand) return ReportFailure(context, std::string(what) + ": opening it again on its port", s);

  if (Status open = ReopenAfterRestart(*cam, before); open != status::kOk) {
    return ReportStatus(context, NotBackText(before), open);
  }
  const ordered_json described = DescribeOpenCamera(*cam);
  const bool reEnumerated = described["devicePath"].get<std::string>() != Latin1ToUtf8(before.devicePath);
  if (context.json) {
    PrintJson(context, ordered_json{{"reset", rom ? "rom" : "soft"}, {"reEnumerated", reEnumerated}, {"camera", described}}.dump(2));
    return;
  }
  std::printf("%s: done; %s\n", what,
              reEnumerated ? "the camera came back as a new device on the same port" : "the camera stayed on the bus");
  PrintCameraText(described);
}

}  // namespace

void RegisterResetCommand(CLI::App& app, Context& context) {
  auto options = std::make_shared<CameraOptions>();
  auto rom = std::make_shared<bool>(false);
  auto* cmd = app.add_subcommand("reset", "restart a camera (or, with --rom, bring it into its boot ROM) and show it afterwards");
  cmd->add_flag("--rom", *rom, "bring the chip into its boot ROM, as before a download, instead of restarting its firmware");
  AddCameraOptions(*cmd, *options, context);
  cmd->callback([options, rom, &context] { RunReset(*rom, *options, context); });
}

}  // namespace zarvex::cli
