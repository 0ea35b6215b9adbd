// "dump FILE": the whole flash into a file, which appears only once the dump has succeeded.
// "verify IMAGE": the flash compared with an image without writing anything.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/flash_reading.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "zarvex/image.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// Each step that fails reports the failure itself, so a false result or an empty camera only
// returns here. The output file is written only after the whole read has succeeded.
void RunDump(const CameraOptions& options, Context& context, const std::string& file) {
  CameraBackend backend;
  const auto cam = StartAndOpenChosenCamera(options, context, backend);
  if (!cam) return;
  const FittedFlash flash = FindFittedFlash(*cam);
  std::vector<uint8_t> bytes;
  // When the part's size is unknown, flash.size holds kUnknownFlashSize, so the file gets that
  // many bytes.
  if (!ReadWholeFlash(*cam, context, flash, &bytes)) return;
  FileProblem problem;
  if (!ReplaceOutputFile(file, bytes.data(), bytes.size(), &problem)) return ReportFileProblem(context, problem);
  if (context.json) {
    // sizeKnown lets a consumer tell a dump of the fallback size from one of the part's reported
    // size.
    PrintJson(context, ordered_json{{"file", file}, {"size", bytes.size()}, {"flashType", flash.type},
                                    {"sizeKnown", flash.sizeKnown}}
                           .dump());
  } else {
    std::printf("dumped %zu bytes of flash%s to %s\n", bytes.size(), flash.sizeKnown ? "" : " (size unknown)",
                file.c_str());
  }
}

// The image is read before the camera is started, so a bad file fails without touching the camera.
void RunVerify(const CameraOptions& options, Context& context, const std::string& imageFile) {
  std::vector<uint8_t> image;
  FileProblem problem;
  if (!ReadInputFile(imageFile, kMaxImageSize, &image, &problem)) return ReportFileProblem(context, problem);
  CameraBackend backend;
  const auto cam = StartAndOpenChosenCamera(options, context, backend);
  if (!cam) return;
  const FittedFlash flash = FindFittedFlash(*cam);
  // Checked only when the size is known. With an unknown size, the read below goes ahead with the
  // image's length.
  if (flash.sizeKnown && image.size() > flash.size) {
    return ReportError(context, kExitFailed,
                       "verify failed: " + imageFile + " (" + std::to_string(image.size()) +
                           " bytes) is larger than the flash (" + std::to_string(flash.size) + " bytes)");
  }
  // Only as many bytes as the image holds are read, from address 0, with the same flash type. For
  // example, a 1 MiB image on a 4 MiB part reads 1 MiB. ReadWholeFlash resizes the buffer to
  // read.size, so bytes[i] below stays in range.
  FittedFlash read = flash;
  read.size = static_cast<uint32_t>(image.size());
  std::vector<uint8_t> bytes;
  if (!ReadWholeFlash(*cam, context, read, &bytes)) return;
  // first stays -1 when nothing differs. Differences at 0x10 and 0x20 give first 0x10 and
  // differing 2.
  size_t differing = 0;
  int64_t first = -1;
  for (size_t i = 0; i < image.size(); ++i) {
    if (image[i] == bytes[i]) continue;
    if (first < 0) first = static_cast<int64_t>(i);
    ++differing;
  }
  if (context.json) {
    ordered_json j{{"image", imageFile}, {"size", image.size()}, {"match", differing == 0}};
    j["firstDifference"] = first < 0 ? ordered_json(nullptr) : ordered_json(first);
    j["differingBytes"] = differing;
    PrintJson(context, j.dump());
  } else if (differing == 0) {
    std::printf("flash matches %s (%zu bytes)\n", imageFile.c_str(), image.size());
  }
  // Any differing byte fails the command, in JSON mode as well.
  if (differing) {
    const std::string message = "the flash differs from " + imageFile + ": first at " +
                                Hex(static_cast<uint64_t>(first), 6) + ", " + std::to_string(differing) +
                                " bytes differ";
    ReportError(context, kExitFailed, message);  // after a JSON result, only the line
  }
}

}  // namespace

// The options live in shared_ptrs that the callbacks capture, so the objects CLI11 parses into
// outlive this function.
void RegisterDumpCommands(CLI::App& app, Context& context) {
  auto dumpOptions = std::make_shared<CameraOptions>();
  auto dumpFile = std::make_shared<std::string>();
  auto* dump = app.add_subcommand("dump", "read the whole flash into a file");
  dump->add_option("FILE", *dumpFile, "the file to write; it appears only when the whole dump succeeded")->required();
  AddCameraOptions(*dump, *dumpOptions, context);
  dump->callback([dumpOptions, dumpFile, &context] { RunDump(*dumpOptions, context, *dumpFile); });

  // verify has its own CameraOptions, separate from dump's.
  auto verifyOptions = std::make_shared<CameraOptions>();
  auto image = std::make_shared<std::string>();
  auto* verify = app.add_subcommand("verify", "compare the flash with an image, writing nothing");
  verify->add_option("IMAGE", *image, "the image the flash should hold from address 0")->required();
  AddCameraOptions(*verify, *verifyOptions, context);
  verify->callback([verifyOptions, image, &context] { RunVerify(*verifyOptions, context, *image); });
}

}  // namespace zarvex::cli
