// "protect": what holds the flash write-protected (the firmware's tags, the write-protect pin,
// the status register's block protection and status-write disable where the chip lets the host
// read it). "protect --off" drives the pin high when it protects the flash, clears the block
// protection the chip family lets the host clear, and fails when the flash is still protected.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/flash_reading.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// Filled by CLI11 while parsing and read when the callback runs.
struct ProtectOptions {
  CameraOptions camera;
  bool off = false;
};

// A pinProtects of 1 means the pin protects the flash. A negative pinBit means there is no pin
// bit, so pinBit and pinHigh become null; the three status-register fields are null together when
// the chip does not let the host read them.
ordered_json Describe(Status pinProtects, const WriteProtectState& state) {
  ordered_json j;
  j["protectedByPin"] = pinProtects == 1;
  j["optionTag"] = state.optionTag;
  j["customerTag"] = state.customerTag;
  j["pinBit"] = state.pinBit < 0 ? ordered_json(nullptr) : ordered_json(state.pinBit);
  j["pinHigh"] = state.pinBit < 0 ? ordered_json(nullptr) : ordered_json(state.pinHigh);
  if (state.statusReadable) {
    j["statusRegister"] = state.status;
    j["blockProtect"] = state.BlockProtect();
    j["statusWriteDisable"] = state.StatusWriteDisable();
  } else {
    // The chained assignment sets all three keys to null.
    j["statusRegister"] = j["blockProtect"] = j["statusWriteDisable"] = nullptr;
  }
  return j;
}

// Text is printed from the same JSON object as --json, so both show the same facts; every key read
// here is one that Describe always sets.
void PrintText(const ordered_json& j) {
  std::printf("write-protect pin: %s", j["protectedByPin"].get<bool>() ? "protects the flash" : "does not protect");
  std::printf(" (firmware tag %s%s", j["optionTag"].get<bool>() ? "FWPO" : "none",
              j["customerTag"].get<bool>() ? ", DELL" : "");
  if (!j["pinBit"].is_null())
    std::printf(", pin bit %d %s", j["pinBit"].get<int>(), j["pinHigh"].get<bool>() ? "high" : "low");
  std::printf(")\n");
  if (j["statusRegister"].is_null()) {
    std::printf("status register: not readable on this chip\n");
  } else {
    std::printf("status register: %s, block protect %d, status-write disable %s\n",
                Hex(j["statusRegister"].get<unsigned>(), 2).c_str(), j["blockProtect"].get<int>(),
                j["statusWriteDisable"].get<bool>() ? "on" : "off");
  }
}

// A negative CheckWriteProtected answer is a failure, and any non-zero GetWriteProtectState status
// is one too. This runs once, and again after --off, so the report shows the state as it is
// afterwards.
bool Read(camera& cam, Context& context, Status* pinProtects, WriteProtectState* state) {
  *pinProtects = cam.CheckWriteProtected();
  if (*pinProtects < 0) {
    ReportFailure(context, "checking the write-protect pin", *pinProtects);
    return false;
  }
  if (Status s = cam.GetWriteProtectState(state)) {
    ReportFailure(context, "reading the write protection", s);
    return false;
  }
  return true;
}

void RunProtect(const ProtectOptions& options, Context& context) {
  CameraBackend backend;
  if (!backend.Start(options.camera, context)) return;
  if (!backend.Ready()) return ReportError(context, kExitFailed, CameraBackend::Explain());
  const auto cam = OpenChosenCamera(options.camera, context);
  if (!cam) return;
  Status pinProtects = 0;
  WriteProtectState state;
  if (!Read(*cam, context, &pinProtects, &state)) return;
  // The pin is driven high first, and only when it protects the flash; the block protection is
  // then cleared for the fitted part's type, which is 0 when the part is unknown.
  if (options.off) {
    if (pinProtects == 1)
      if (Status s = cam->SetWriteProtectPinHigh()) return ReportFailure(context, "driving the write-protect pin high", s);
    const FittedFlash flash = FindFittedFlash(*cam);
    // Only a negative status counts as failing here; zero or a positive answer goes on.
    if (Status s = cam->SetSF_WProtect_OFF(flash.type); s < 0) return ReportFailure(context, "unlocking the flash", s);
    if (!Read(*cam, context, &pinProtects, &state)) return;
  }
  // The state is printed before the --off checks, so a failing run still shows what stayed
  // protected.
  const ordered_json j = Describe(pinProtects, state);
  if (context.json) PrintJson(context, j.dump());
  else PrintText(j);
  if (!options.off) return;
  if (pinProtects == 1) return ReportError(context, kExitFailed, "the write-protect pin stays low (held by the board?)");
  // When the status register cannot be read, the block protection cannot be checked, so it does
  // not fail the run.
  if (state.statusReadable && state.BlockProtect() != 0)
    return ReportError(context, kExitFailed, "the flash's block protection could not be cleared");
}

}  // namespace

void RegisterProtectCommand(CLI::App& app, Context& context) {
  // Shared so that the options outlive this function for the callback that CLI11 runs later.
  auto options = std::make_shared<ProtectOptions>();
  auto* protect = app.add_subcommand("protect", "show what write-protects the flash; --off lifts it");
  protect->add_flag("--off", options->off, "drive the write-protect pin high and clear the block protection");
  AddCameraOptions(*protect, options->camera, context);
  protect->callback([options, &context] { RunProtect(*options, context); });
}

}  // namespace zarvex::cli
