// "list": every camera the library counts, with its chip, flash part, USB identity, place on
// the USB tree and descriptor strings. "reg get|set", "sensor get|set": chip and sensor
// registers of one chosen camera.
#include <charconv>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "zarvex/camera.h"
#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// Describes camera `index` of the last count through `cam`, which opens it by that index.
ordered_json DescribeCamera(int index, camera& cam, Context& context) {
  ordered_json j;
  j["index"] = index;
  Status s = cam.VantrelCam_Init_IC('e', index);
  if (s != status::kOk) {
    ReportFailure(context, "opening camera " + std::to_string(index), s);
    j["status"] = Hex(static_cast<uint32_t>(s), 8);
    return j;
  }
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

  j["name"] = Latin1ToUtf8(where.friendlyName);
  j["chipCode"] = std::string(1, code);
  j["chipSubCode"] = std::string(1, subCode);
  j["chip"] = ChipModelName(code);
  j["flashType"] = flashType;
  j["flashName"] = Latin1ToUtf8(flashName);
  j["flashSize"] = flashSize;
  j["vid"] = where.VID;
  j["pid"] = where.PID;
  j["rev"] = where.REV;
  j["port"] = where.port;
  j["mi"] = where.MI;
  j["hubId"] = Latin1ToUtf8(where.hubId);
  j["location"] = Latin1ToUtf8(where.location);
  j["manufacturer"] = Latin1ToUtf8(manufacturer);
  j["product"] = Latin1ToUtf8(product);
  j["serial"] = Latin1ToUtf8(serial);
  return j;
}

void PrintCameraText(const ordered_json& c) {
  if (c.contains("status")) {
    std::printf("[%d] cannot be opened (%s)\n", c["index"].get<int>(), c["status"].get<std::string>().c_str());
    return;
  }
  std::printf("[%d] %s\n", c["index"].get<int>(), c["name"].get<std::string>().c_str());
  std::printf("    chip %s (code %s/%s), flash type %d %s, %u bytes\n", c["chip"].get<std::string>().c_str(),
              c["chipCode"].get<std::string>().c_str(), c["chipSubCode"].get<std::string>().c_str(),
              c["flashType"].get<int>(), c["flashName"].get<std::string>().c_str(), c["flashSize"].get<unsigned>());
  std::printf("    VID %s PID %s REV %s, port %d MI %d on %s\n", Hex(c["vid"].get<unsigned>(), 4).c_str(),
              Hex(c["pid"].get<unsigned>(), 4).c_str(), Hex(c["rev"].get<unsigned>(), 4).c_str(),
              c["port"].get<int>(), c["mi"].get<int>(), c["hubId"].get<std::string>().c_str());
  std::printf("    location \"%s\"\n", c["location"].get<std::string>().c_str());
  std::printf("    strings \"%s\" \"%s\" \"%s\"\n", c["manufacturer"].get<std::string>().c_str(),
              c["product"].get<std::string>().c_str(), c["serial"].get<std::string>().c_str());
}

void RunList(const CameraOptions& options, Context& context) {
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) std::fprintf(stderr, "zarvex-cli: %s\n", CameraBackend::Explain());
  int count = 0;
  if (backend.Ready()) m_cam_finder::Howmany_Vantrel_Camera(&count);
  // Every camera is opened by its index in this one count. Destroying a camera empties the
  // count's list (the next open would count again and could see other cameras), so the
  // handles live until every camera is described.
  std::vector<std::unique_ptr<camera>> handles;
  ordered_json cameras = ordered_json::array();
  for (int i = 0; i < count; ++i) {
    handles.push_back(std::make_unique<camera>());
    cameras.push_back(DescribeCamera(i, *handles.back(), context));
  }
  if (context.json) {
    std::printf("%s\n", ordered_json{{"cameras", cameras}}.dump(2).c_str());
  } else if (cameras.empty()) {
    std::printf("no cameras\n");
  } else {
    for (const auto& c : cameras) PrintCameraText(c);
  }
}

// Hexadecimal with 0x, or decimal (a leading 0 does not make it octal); refuses what does not
// fit in `bits`.
bool ParseNumber(const std::string& text, unsigned bits, uint32_t* value, const char* what, Context& context) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  unsigned long long v = 0;
  const auto [end, error] = std::from_chars(first, last, v, hex ? 16 : 10);
  const bool ok = first != last && error == std::errc() && end == last;
  if (!ok || v > ((1ull << bits) - 1)) {
    std::fprintf(stderr, "zarvex-cli: %s \"%s\" is not a number that fits in %u bits\n", what, text.c_str(), bits);
    context.exitStatus = 2;
    return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

struct RegisterRequest {
  std::string address;
  std::string value;
};

// One register access of the chosen camera; `sensor` picks the sensor's 16-bit registers.
void RunRegister(bool sensor, bool write, const RegisterRequest& request, const CameraOptions& options,
                 Context& context) {
  const unsigned valueBits = sensor ? 16 : 8;
  uint32_t address = 0, value = 0;
  if (!ParseNumber(request.address, 16, &address, "address", context)) return;
  if (write && !ParseNumber(request.value, valueBits, &value, "value", context)) return;
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) {
    std::fprintf(stderr, "zarvex-cli: %s\n", CameraBackend::Explain());
    context.exitStatus = 1;
    return;
  }
  camera cam;
  if (!OpenChosenCamera(cam, options, context)) return;
  const auto a = static_cast<uint16_t>(address);
  Status s;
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
  const std::string what = std::string(write ? "writing " : "reading ") + (sensor ? "sensor register " : "register ") +
                           Hex(address, 4);
  if (s != status::kOk) {
    ReportFailure(context, what, s);
    return;
  }
  if (context.json) {
    ordered_json j{{"address", address}, {"value", value}};
    std::printf("%s\n", j.dump().c_str());
  } else {
    std::printf("%s = %s\n", Hex(address, 4).c_str(), Hex(value, sensor ? 4 : 2).c_str());
  }
}

void AddRegisterCommands(CLI::App& app, const char* name, bool sensor, Context& context) {
  auto* group = app.add_subcommand(name, sensor ? "sensor registers (16-bit values)" : "chip registers (8-bit values)");
  group->require_subcommand(1);
  for (bool write : {false, true}) {
    auto* cmd = group->add_subcommand(write ? "set" : "get", write ? "write a register" : "read a register");
    auto request = std::make_shared<RegisterRequest>();
    auto options = std::make_shared<CameraOptions>();
    cmd->add_option("ADDR", request->address, "register address (hexadecimal with 0x, or decimal)")->required();
    if (write) cmd->add_option("VALUE", request->value, "value to write")->required();
    AddCameraOptions(*cmd, *options, context);
    cmd->callback([=, &context] { RunRegister(sensor, write, *request, *options, context); });
  }
}

}  // namespace

void RegisterCameraCommands(CLI::App& app, Context& context) {
  auto options = std::make_shared<CameraOptions>();
  auto* list = app.add_subcommand("list", "list the cameras with chip, flash part, USB identity and place");
  AddBackendOptions(*list, *options, context);
  list->callback([options, &context] { RunList(*options, context); });
  AddRegisterCommands(app, "reg", false, context);
  AddRegisterCommands(app, "sensor", true, context);
}

}  // namespace zarvex::cli
