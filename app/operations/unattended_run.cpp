/*
 * Performs one headless operation from start to end, with every object living on the stack for the
 * run. It loads the settings and sets the log to unattended. It resolves the image path, lists the
 * cameras and applies the device index. It then runs a single operation and writes its code to
 * Result.txt.
 */
#include "app/operations/unattended_run.h"

#include "app/cameras/camera_list.h"
#include "app/operations/operations.h"
#include "app/reporting/result_codes.h"
#include "app/reporting/result_files.h"
#include "app/reporting/shop_floor.h"
#include "app/reporting/station_log.h"
#include "app/settings/tool_settings.h"
#include "app/startup/image_argument.h"

namespace zarvex::app {
namespace {

int RunOperation(const CommandLine& commandLine, const ToolSettings& settings, Operations& operations) {
  // A download wins over a dump, and erase is what runs when neither is asked for.
  if (settings.autoExecute == 1 || commandLine.autoDownload) return operations.Download();
  if (commandLine.autoDump) return operations.Dump();
  return operations.Erase();
}

}  // namespace

int RunUnattended(const CommandLine& commandLine, Surface& surface) {
  const ToolSettings settings = LoadToolSettings();
  StationLog log(&surface);
  log.SetUnattended(true);

  // The image defaults to the settings' bin beside the program. A nonzero code from resolving an
  // argument returns at once, before any camera is listed or Result.txt is written.
  std::string imagePath = ProgramRelativePath(settings.bin);
  if (!commandLine.imageArgument.empty()) {
    if (int code = ResolveStartupImage(commandLine.imageArgument, settings, log, imagePath)) return code;
  }

  CameraList cameras(settings, log);
  cameras.SetImagePath(imagePath);
  cameras.SetLocation(commandLine.locationArgument);
  cameras.Enumerate();

  int code = result::kSuccess;
  switch (ApplyDeviceIndex(commandLine.deviceIndex, cameras.Listed())) {
    case IndexOutcome::kSelect: cameras.Select(commandLine.deviceIndex); break;
    case IndexOutcome::kNotFound: code = result::kDeviceNotFound; break;
    // With no index, the selection is left as Enumerate left it.
    case IndexOutcome::kNone: break;
  }
  if (code == result::kDeviceNotFound) {
    // A missing index only logs its text; no shop floor object is made and no operation runs.
    log.Append(IndexNotFoundText(commandLine.deviceIndex));
  } else {
    ShopFloor shopFloor(settings);
    Operations operations(settings, cameras, log, shopFloor, surface);
    operations.SetUnattended(true);
    // The serial is passed on only when the command line carried one, so an empty optional means
    // no override.
    if (commandLine.hasSerialArgument) operations.SetSerialArgument(commandLine.serialArgument);
    code = RunOperation(commandLine, settings, operations);
  }
  // Written on every end, so a line script never reads the code of an earlier run.
  WriteResultFile(code);
  return code;
}

}  // namespace zarvex::app
