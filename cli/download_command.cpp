// "download IMAGE": writes a firmware image into the chosen camera's flash as the operator's
// download does (the library decides whether and how; it erases, writes, reads back, writes
// the first block last and restarts the camera), then finds the camera again and reports the
// result with the camera as it was before and as it is afterwards.
#include <cstdio>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/camera_description.h"
#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/download_progress.h"
#include "cli/failure_report.h"
#include "cli/flash_reading.h"
#include "cli/input_file.h"
#include "platform/os/clock.h"
#include "zarvex/image.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

struct DownloadOptions {
  CameraOptions camera;
  std::string image;
  bool eraseAll = false;
  bool noReset = false;
};

// The download reports through a plain function: what it updates lives here.
DownloadProgress* g_progress = nullptr;
const uint8_t* g_state = nullptr;
void Progress(int value) {
  if (g_progress) g_progress->Report(*g_state, value);
}

// What a download's status means for the engineer. 0x80004005 is the refusal of a
// write-protected camera, and a general failure too: `writeProtected` tells them apart.
std::string ResultText(Status s, bool writeProtected) {
  if (s == status::kFail && writeProtected) return "refused: the camera's flash is write-protected";
  switch (s) {
    case status::kOk:
      return "downloaded";
    case status::kNothingToDo:
      return "the flash did not read back as written";
    case status::kNoInterface:
      return "refused: the camera must not take this image";
    case status::kUnexpected:
      return "refused: an image of no known type, a refused downgrade or a damaged envelope";
    default:
      return StatusText(s);
  }
}

void RunDownload(const DownloadOptions& options, Context& context) {
  std::vector<uint8_t> image;
  FileProblem problem;
  if (!ReadInputFile(options.image, kMaxImageSize, &image, &problem)) return ReportFileProblem(context, problem);
  OpenedImage opened;
  const bool plainOrOpened = OpenImage(image.data(), image.size(), &opened) == status::kOk;

  CameraBackend backend;
  const auto cam = StartAndOpenChosenCamera(options.camera, context, backend);
  if (!cam) return;
  DeviceLocation where;
  cam->Get_information_OS(&where);
  const ordered_json before = DescribeOpenCamera(*cam);
  const FittedFlash flash = FindFittedFlash(*cam);
  // The family procedure refuses this too, but only after the chip's preparation, which may
  // already have erased the first sector.
  if (options.eraseAll && flash.type == 0) {
    return ReportError(context, kExitFailed, "--erase-all needs a known flash part; this camera's is unknown");
  }

  const bool reset = !options.noReset;
  uint8_t state = 0, percent = 0;
  // Ended before the result is printed, so that the bar's line is closed first.
  std::optional<DownloadProgress> progress;
  progress.emplace(context, plainOrOpened ? opened.payloadLength : image.size(), reset);
  g_progress = &*progress;
  g_state = &state;
  const uint32_t start = platform::GetTickCount();
  const Status s = cam->Download_FW(image.data(), image.size(), flash.type, 0, 0, &state, &percent, reset ? 1 : 0,
                                    options.eraseAll ? 1 : 0, &Progress, nullptr);
  const uint32_t duration = platform::GetTickCount() - start;
  g_progress = nullptr;
  progress->Returned(s == status::kOk);
  const std::string result = ResultText(s, s == status::kFail && cam->hand && cam->CheckWriteProtected() == 1);

  // The camera as it is now: back from its restart, or still in its download state.
  ordered_json after = nullptr;
  std::string afterProblem;
  const Status back = reset ? ReopenAfterRestart(*cam, where) : status::kOk;
  if (back != status::kOk) {
    afterProblem = NotBackText(where) + " (" + Hex(static_cast<uint32_t>(back), 8) + ")";
  } else if (!reset && !cam->hand && cam->VantrelCam_Init_Hub_Port(where.hubId, where.port) != status::kOk) {
    afterProblem = "the camera is no longer on port " + std::to_string(where.port);
  } else {
    after = DescribeOpenCamera(*cam);
    progress->CameraBack();
  }
  progress.reset();

  if (context.json) {
    ordered_json j{{"image", options.image},
                   {"size", image.size()},
                   {"status", Hex(static_cast<uint32_t>(s), 8)},
                   {"statusText", Latin1ToUtf8(StatusText(s).c_str())},
                   {"result", result},
                   {"eraseAll", options.eraseAll},
                   {"reset", reset}};
    j["bytesWritten"] = s == status::kOk && plainOrOpened ? ordered_json(opened.payloadLength) : ordered_json(nullptr);
    j["durationMs"] = duration;
    j["before"] = before;
    j["after"] = after;
    PrintJson(context, j.dump(2));
  } else {
    std::printf("download of %s: %s (%s %s)\n", options.image.c_str(), result.c_str(),
                Hex(static_cast<uint32_t>(s), 8).c_str(), StatusText(s).c_str());
    if (s == status::kOk && plainOrOpened) {
      std::printf("wrote %zu bytes in %u.%03u s\n", opened.payloadLength, duration / 1000, duration % 1000);
    }
    std::printf("before:\n");
    PrintCameraText(before);
    if (!after.is_null()) {
      std::printf("after:\n");
      PrintCameraText(after);
    }
  }
  if (s != status::kOk) {
    const std::string what = "download of " + options.image + " failed: " + Hex(static_cast<uint32_t>(s), 8);
    return ReportStatus(context, what + " " + result, s);
  }
  if (after.is_null()) return ReportError(context, kExitFailed, "download done, but " + afterProblem);
}

}  // namespace

void RegisterDownloadCommand(CLI::App& app, Context& context) {
  auto options = std::make_shared<DownloadOptions>();
  auto* cmd = app.add_subcommand("download", "write a firmware image into the flash, check it and restart the camera");
  cmd->add_option("IMAGE", options->image, "the image file (plain or in its envelope)")->required();
  cmd->add_flag("--erase-all", options->eraseAll, "erase the whole flash first, not only the sectors the image covers");
  cmd->add_flag("--no-reset", options->noReset, "leave the camera in its download state instead of restarting it");
  AddCameraOptions(*cmd, options->camera, context);
  cmd->callback([options, &context] { RunDownload(*options, context); });
}

}  // namespace zarvex::cli
