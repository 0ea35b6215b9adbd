/*
 * Turns one camera into an ordered JSON object, and prints such an object as an indented text
 * block. DescribeOpenCamera queries an open camera for its chip codes, flash part, system location
 * and descriptor strings. AddPlace writes only the location keys, so it can also describe a camera
 * that could not be opened. PrintCameraText reads the same keys back: an object with statusText
 * takes the failure form, and the strings line appears only when serial is present.
 */
#include "cli/camera_description.h"

#include <cstdio>
#include <string>

#include "cli/cli_text.h"

namespace zarvex::cli {

using nlohmann::ordered_json;

namespace {

// The key must hold a string, because get throws when the value has another type.
std::string Text(const ordered_json& j, const char* key) { return j[key].get<std::string>(); }

}  // namespace

void PrintCameraText(const ordered_json& c) {
  if (c.contains("index")) std::printf("[%d] ", c["index"].get<int>());
  // A failed camera carries status and statusText instead of the name, chip and flash keys, so
  // only one header form prints. The location lines below print for both.
  if (c.contains("statusText")) {
    std::printf("cannot be opened: %s %s\n", Text(c, "status").c_str(), Text(c, "statusText").c_str());
  } else {
    std::printf("%s\n", Text(c, "name").c_str());
    std::printf("    chip %s (code %s/%s), flash type %d %s, %u bytes\n", Text(c, "chip").c_str(), Text(c, "chipCode").c_str(),
                Text(c, "chipSubCode").c_str(), c["flashType"].get<int>(), Text(c, "flashName").c_str(),
                c["flashSize"].get<unsigned>());
  }
  // Hex pads to four digits after the 0x, so a VID of 0x45 prints as 0x0045.
  std::printf("    VID %s PID %s REV %s, port %d MI %d on %s\n", Hex(c["vid"].get<unsigned>(), 4).c_str(),
              Hex(c["pid"].get<unsigned>(), 4).c_str(), Hex(c["rev"].get<unsigned>(), 4).c_str(), c["port"].get<int>(),
              c["mi"].get<int>(), Text(c, "hubId").c_str());
  std::printf("    location \"%s\"\n", Text(c, "location").c_str());
  if (c.contains("serial")) {
    std::printf("    strings \"%s\" \"%s\" \"%s\"\n", Text(c, "manufacturer").c_str(), Text(c, "product").c_str(),
                Text(c, "serial").c_str());
  }
}

// Where a camera is: also known for a camera that cannot be opened.
void AddPlace(ordered_json& j, const DeviceLocation& where) {
  j["vid"] = where.VID;
  j["pid"] = where.PID;
  j["rev"] = where.REV;
  j["port"] = where.port;
  j["mi"] = where.MI;
  j["hubId"] = Latin1ToUtf8(where.hubId);
  j["location"] = Latin1ToUtf8(where.location);
  j["devicePath"] = Latin1ToUtf8(where.devicePath);
}

// Everything about one open camera.
ordered_json DescribeOpenCamera(camera& cam) {
  // Any field a query leaves untouched keeps these starting values: 'd' for the codes, 0 for the
  // flash type and size, and empty texts.
  char code = 'd', subCode = 'd';
  cam.Get_ASICType(&code);
  cam.Get_ASICSubType(&subCode);
  uint8_t flashType = 0;
  cam.Get_FlashType(&flashType);  // 1 when no part was found: the type stays 0
  uint32_t flashSize = 0;
  char flashName[32] = {};
  // Size and name are looked up from the flash type read just above, so these calls must follow
  // Get_FlashType.
  cam.Get_FlashSize(flashType, &flashSize);
  cam.Get_FlashTypeName(flashType, flashName);
  DeviceLocation where;
  cam.Get_information_OS(&where);
  char manufacturer[64] = {}, product[64] = {}, serial[64] = {};
  cam.GetDescriptorString(manufacturer, product, serial);

  ordered_json j;
  // An open camera reports status 0 as "0x00000000", the same eight-digit width the survey gives
  // failed statuses.
  j["status"] = Hex(0, 8);
  j["name"] = Latin1ToUtf8(where.friendlyName);
  j["chipCode"] = std::string(1, code);
  j["chipSubCode"] = std::string(1, subCode);
  j["chip"] = ChipModelName(code);
  j["flashType"] = flashType;
  j["flashName"] = Latin1ToUtf8(flashName);
  j["flashSize"] = flashSize;
  // ordered_json keeps insertion order, so the order of these assignments is the key order of the
  // printed JSON.
  AddPlace(j, where);
  j["manufacturer"] = Latin1ToUtf8(manufacturer);
  j["product"] = Latin1ToUtf8(product);
  j["serial"] = Latin1ToUtf8(serial);
  return j;
}

}  // namespace zarvex::cli
