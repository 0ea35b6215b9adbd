// "erase": the whole flash, as the operator's erase does it (the block protection cleared once,
// then every sector in order; a chip running code from its upper bank keeps that bank), except
// that every sector that fails to erase is counted and fails the command. A chip may take an
// erase request and still keep the sector (protected, or not in flash-access mode): each sector
// is read back, and one that is not blank counts as failed too.
#include <algorithm>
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

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

constexpr uint32_t kSectorBytes = 4096;

void RunErase(const CameraOptions& options, Context& context) {
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) return ReportError(context, kExitFailed, CameraBackend::Explain());
  const auto cam = OpenChosenCamera(options, context);
  if (!cam) return;
  const FittedFlash flash = FindFittedFlash(*cam);
  uint32_t sectors = 0;
  if (Status s = cam->Get_EraseSectorCount(flash.size, &sectors)) return ReportFailure(context, "counting the sectors", s);
  if (Status s = cam->SetSF_WProtect_OFF(flash.type); s < 0) return ReportFailure(context, "unlocking the flash", s);

  std::vector<uint32_t> failed;
  Status firstFailure = status::kOk;
  // Erase_Sector counts from the running code; the read-back takes flash sectors.
  const uint32_t firstInFlash = flash.size / kSectorBytes - sectors;
  ProgressLine progress(context, "erasing", sectors);
  std::vector<uint8_t> back(kSectorBytes);
  for (uint32_t sector = 0; sector < sectors; ++sector) {
    progress.Show(sector);
    Status s = cam->Erase_Sector(sector, flash.type);
    if (s == status::kOk) s = cam->Upload_Sector(back.data(), firstInFlash + sector, flash.type);
    if (s == status::kOk && std::any_of(back.begin(), back.end(), [](uint8_t b) { return b != 0xFF; })) s = status::kFail;
    if (s == status::kOk) continue;
    if (failed.empty()) firstFailure = s;
    failed.push_back(sector);
  }
  progress.Show(sectors);

  if (context.json) {
    ordered_json j{{"sectors", sectors}, {"failed", failed.size()}, {"failedSectors", failed}};
    PrintJson(context, j.dump());
  } else if (failed.empty()) {
    std::printf("erased %u sectors\n", sectors);
  }
  if (!failed.empty()) {
    const std::string message = std::to_string(failed.size()) + " of " + std::to_string(sectors) +
                                " sectors failed to erase, the first sector " + std::to_string(failed.front());
    // After a JSON result this adds only the line on standard error.
    ReportStatus(context, message + ": " + Hex(static_cast<uint32_t>(firstFailure), 8) + " " + StatusText(firstFailure),
                 firstFailure);
  }
}

}  // namespace

void RegisterEraseCommand(CLI::App& app, Context& context) {
  auto options = std::make_shared<CameraOptions>();
  auto* erase = app.add_subcommand("erase", "erase the whole flash, sector by sector");
  AddCameraOptions(*erase, *options, context);
  erase->callback([options, &context] { RunErase(*options, context); });
}

}  // namespace zarvex::cli
