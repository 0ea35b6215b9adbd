// "reg get|set", "sensor get|set": chip and sensor registers of one chosen camera.
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "zarvex/camera.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// Hexadecimal with 0x, or decimal (a leading 0 does not make it octal); refuses what does not
// fit in `bits`.
bool ParseNumber(const std::string& text, unsigned bits, uint32_t* value, const char* what, Context& context) {
  // The prefix counts only when digits follow it, so "0x" alone is parsed as decimal, stops at 'x'
  // and is refused; "010" reads as ten.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  unsigned long long v = 0;
  const auto [end, error] = std::from_chars(first, last, v, hex ? 16 : 10);
  // An empty number, a sign, trailing text or an overflow of unsigned long long each make this
  // false.
  const bool ok = first != last && error == std::errc() && end == last;
  // The limit is 2^bits - 1: with 16 bits, "0xFFFF" passes and "0x10000" is refused; bits here is
  // at most 16, so the shift cannot overflow.
  if (!ok || v > ((1ull << bits) - 1)) {
    ReportError(context, kExitUsage,
                std::string(what) + " \"" + text + "\" is not a number that fits in " + std::to_string(bits) +
                    " bits (see zarvex-cli --help)");
    return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// The raw texts from the command line; value stays empty for get.
struct RegisterRequest {
  std::string address;
  std::string value;
};

// One register access of the chosen camera; `sensor` picks the sensor's 16-bit registers.
void RunRegister(bool sensor, bool write, const RegisterRequest& request, const CameraOptions& options,
                 Context& context) {
  // Sensor registers take 16-bit values and chip registers 8-bit values; addresses are 16 bits for
  // both.
  const unsigned valueBits = sensor ? 16 : 8;
  uint32_t address = 0, value = 0;
  // The numbers are parsed before the backend starts, so a usage error exits without touching any
  // camera.
  if (!ParseNumber(request.address, 16, &address, "address", context)) return;
  if (write && !ParseNumber(request.value, valueBits, &value, "value", context)) return;
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) {
    return ReportError(context, kExitFailed, CameraBackend::Explain());
  }
  const auto chosen = OpenChosenCamera(options, context);
  if (!chosen) return;
  camera& cam = *chosen;
  // The parse limited address to 16 bits, so this cast keeps its value; the value casts below are
  // covered in the same way by valueBits.
  const auto a = static_cast<uint16_t>(address);
  Status s;
  // Four cases: sensor or chip register, write or read. A read widens its result into value so
  // that one printing path serves all four.
  if (sensor && write) {
    s = cam.SetSensorRegister(a, static_cast<uint16_t>(value));
  } else if (sensor) {
    uint16_t v = 0;
    s = cam.GetSensorRegister(a, &v);
    value = v;
  } else if (write) {
    s = cam.SetRegister(a, static_cast<uint8_t>(value));
  } else {
    uint8_t v = 0;
    s = cam.GetRegister(a, &v);
    value = v;
  }
  // Names the access in a failure, for example "reading register " followed by the four-digit
  // address.
  const std::string what = std::string(write ? "writing " : "reading ") + (sensor ? "sensor register " : "register ") +
                           Hex(address, 4);
  if (s != status::kOk) {
    ReportFailure(context, what, s);
    return;
  }
  if (context.json) {
    ordered_json j{{"address", address}, {"value", value}};
    PrintJson(context, j.dump());
  } else {
    // The value is printed four digits wide for sensor registers and two for chip registers,
    // matching their sizes.
    std::printf("%s = %s\n", Hex(address, 4).c_str(), Hex(value, sensor ? 4 : 2).c_str());
  }
}

void AddRegisterCommands(CLI::App& app, const char* name, bool sensor, Context& context) {
  auto* group = app.add_subcommand(name, sensor ? "sensor registers (16-bit values)" : "chip registers (8-bit values)");
  group->require_subcommand(1);
  // One "get" and one "set" per group; only "set" takes a VALUE.
  for (bool write : {false, true}) {
    // Each run powers the bench up afresh: only the flash and its status register persist.
    auto* cmd = group->add_subcommand(
        write ? "set" : "get",
        write ? "write a register (registers do not survive between runs: each run powers the cameras of a bench up afresh)"
              : "read a register");
    // Each subcommand has its own request and options, held by shared pointers so that they
    // outlive registration.
    auto request = std::make_shared<RegisterRequest>();
    auto options = std::make_shared<CameraOptions>();
    cmd->add_option("ADDR", request->address, "register address (hexadecimal with 0x, or decimal)")->required();
    if (write) cmd->add_option("VALUE", request->value, "value to write")->required();
    AddCameraOptions(*cmd, *options, context);
    // [=] copies the shared pointers and the sensor and write flags, so each callback keeps its
    // own.
    cmd->callback([=, &context] { RunRegister(sensor, write, *request, *options, context); });
  }
}

}  // namespace

void RegisterRegisterCommands(CLI::App& app, Context& context) {
  AddRegisterCommands(app, "reg", false, context);
  AddRegisterCommands(app, "sensor", true, context);
}

}  // namespace zarvex::cli
