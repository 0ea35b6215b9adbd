/*
 * Parses a bench text in JSON into a BenchDescription: the root hubs of up to ten host
 * controllers, whose ports hold cameras or further hubs, plus timing overrides and other capture
 * devices. Each field goes through a small checker (Number, Text, Latin1Text, Object, Array, Flag)
 * that throws FieldError with a dotted path such as
 * "hostControllers[0].attached[1].camera.flash.size". ParseBenchText catches it and reports
 * "<fileLabel>: <path>: <message>". ParseHub recurses through attached hubs and hands one Context
 * down the whole tree, so camera ids must be unique across the file and every flash file is placed
 * against the same folder. A camera starts from a chip preset and a flash part from the tables,
 * and the file's fields then override them.
 */
#include "sim/bench_file.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <stdexcept>

namespace zarvex::sim {
namespace {

using nlohmann::json;

// A vendor unit gets this property set unless the camera's "xuGuid" says "second" or gives a GUID.
// The UART, I2C and other-node sets below go to the remaining node kinds in ParseCamera.
const platform::Guid kFirstVendorGuid = platform::Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");
const platform::Guid kSecondVendorGuid = platform::Guid::FromString("{7D5A1D99-5B32-428B-8CAD-671B8A65F37A}");
const platform::Guid kUartGuid = platform::Guid::FromString("{D5C2F42C-1808-4D9F-BE56-753E271C9244}");
const platform::Guid kI2cGuid = platform::Guid::FromString("{B726ABEA-8E72-4154-BDEA-EAA0940F79C8}");
const platform::Guid kOtherNodeGuid = platform::Guid::FromString("{0F3F95DC-2632-4C4E-92C9-AA2D0DEF4E51}");

// Thrown inside the parser only; turned into the error text at the boundary.
struct FieldError : std::runtime_error {
  // The message reads "field: what", e.g. "timing.requestMicros: out of range (at most 10000000)".
  FieldError(const std::string& field, const std::string& what) : std::runtime_error(field + ": " + what) {}
};

// An empty path yields the bare key, so top-level fields carry no leading dot.
// Join("hostControllers[0]", "ports") gives "hostControllers[0].ports", and Index("faults", 2)
// gives "faults[2]".
std::string Join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Numbers are JSON integers or texts in decimal or 0x-hexadecimal.
uint64_t Number(const json& j, const std::string& field, uint64_t max) {
  uint64_t v = 0;
  // The JSON reader stores non-negative integer literals as unsigned and negative ones as signed.
  // A fraction such as 1.5 is neither, so it falls through to "expected a number".
  if (j.is_number_unsigned()) {
    v = j.get<uint64_t>();
  } else if (j.is_number_integer()) {
    if (j.get<int64_t>() < 0) throw FieldError(field, "must not be negative");
    v = static_cast<uint64_t>(j.get<int64_t>());
  } else if (j.is_string()) {
    const std::string s = j.get<std::string>();
    size_t used = 0;
    // The 0x mark needs at least one character after it, so a bare "0x" is read as decimal, stops
    // after the "0" (used 1 of 2) and is refused. "0x1F" is read in base 16 from the start, since
    // stoull accepts the prefix there: 31, used 4.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    try {
      // Decimal unless marked 0x: a leading zero never makes a text octal.
      v = std::stoull(s, &used, hex ? 16 : 10);
    } catch (const std::exception&) {
      // stoull throws when it finds no digits or when the value overflows 64 bits; both cases
      // become "not a number".
      used = 0;
    }
    // Partial reads are refused too: "12abc" stops after two characters, so used is 2, not 5.
    if (used == 0 || used != s.size()) throw FieldError(field, "not a number: \"" + s + "\"");
  } else {
    throw FieldError(field, "expected a number");
  }
  // Callers pass a max that fits the type they cast to, so the narrowing casts after Number cannot
  // wrap.
  if (v > max) throw FieldError(field, "out of range (at most " + std::to_string(max) + ")");
  return v;
}

std::string Text(const json& j, const std::string& field) {
  if (!j.is_string()) throw FieldError(field, "expected a text");
  return j.get<std::string>();
}

// Bench files are UTF-8 (the JSON reader has checked that); device texts are single-byte
// Latin-1, one byte per character, so a character beyond U+00FF has no place in them.
std::string Latin1Text(const json& j, const std::string& field) {
  // Decodes UTF-8 by hand so that each character can be checked against U+00FF and written as one
  // byte.
  const std::string utf8 = Text(j, field);
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For "é" (C3 A9): 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is
    // written as one byte.
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    // For "€" (E2 82 AC) the code comes to 0x20AC, so the error names "U+20AC".
    if (code > 0xFF) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      throw FieldError(field, std::string("character ") + name + " is outside Latin-1");
    }
    out.push_back(static_cast<char>(code));
    i += length;
  }
  return out;
}

// A string descriptor carries at most 126 UTF-16 characters in its 254 bytes of text.
std::string UsbStringText(const json& j, const std::string& field) {
  // The result is one byte per character, so its size is the character count checked against 126.
  std::string text = Latin1Text(j, field);
  if (text.size() > 126)
    throw FieldError(field, std::to_string(text.size()) + " characters, more than the 126 a USB string descriptor carries");
  return text;
}

bool Flag(const json& j, const std::string& field) {
  if (!j.is_boolean()) throw FieldError(field, "expected true or false");
  return j.get<bool>();
}

// Rejects any key that is not in the allowed list and reports it under its own path. Required keys
// are checked by the callers. The argument is returned so a caller can check and bind in one line.
const json& Object(const json& j, const std::string& field, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) throw FieldError(field, "expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : allowed) known = known || it.key() == k;
    if (!known) throw FieldError(Join(field, it.key()), "unknown field");
  }
  return j;
}

const json& Array(const json& j, const std::string& field) {
  if (!j.is_array()) throw FieldError(field, "expected an array");
  return j;
}

// Four names map to fixed statuses. Any other value, including a numeric text, must be a number up
// to 0xFFFFFFFF and becomes the status as given.
hr::Status ParseStatus(const json& j, const std::string& field) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "device-gone") return hr::kDeviceGone;
    if (s == "not-ready") return hr::kNotReady;
    if (s == "fail") return hr::kFail;
    if (s == "stall") return hr::kIoDevice;
  }
  return hr::Value(static_cast<uint32_t>(Number(j, field, 0xFFFFFFFFu)));
}

// A text that starts with a non-digit must be one of these names, e.g. "XU_SF_DATA" gives 15. A
// JSON number or a digit-led text such as "15" or "0x0F" goes through Number, capped at 63.
uint32_t ParseSelector(const json& j, const std::string& field) {
  static const std::pair<const char*, uint32_t> kNames[] = {
      {"XU_SF_COMMAND_INDEX", 7}, {"XU_SF_COMMAND_VALUE", 8}, {"XU_ISP_ENABLE", 9},   {"XU_DFU_ACCESS_CONTROL", 10},
      {"XU_DFU_CHECKSUM", 11},    {"DL_FINISH_PROCESS", 12},  {"XU_SF_SECTOR_ERASE", 13}, {"XU_SF_ADDRESS", 14},
      {"XU_SF_DATA", 15},         {"XU_SF_PAGE_PROGRAM", 22},
  };
  if (j.is_string() && !j.get<std::string>().empty() && !std::isdigit(static_cast<unsigned char>(j.get<std::string>()[0]))) {
    for (const auto& [name, sel] : kNames)
      if (j.get<std::string>() == name) return sel;
    throw FieldError(field, "unknown selector \"" + j.get<std::string>() + "\"");
  }
  return static_cast<uint32_t>(Number(j, field, 63));
}

Direction ParseDirection(const json& j, const std::string& field) {
  const std::string s = Text(j, field);
  if (s == "get") return Direction::Get;
  if (s == "set") return Direction::Set;
  if (s == "length") return Direction::Length;
  throw FieldError(field, "expected \"get\", \"set\" or \"length\", not \"" + s + "\"");
}

// Names map to node kinds. The order of the list decides nothing, because each name is unique.
NodeKind ParseNodeKind(const json& j, const std::string& field) {
  const std::string s = Text(j, field);
  static const std::pair<const char*, NodeKind> kKinds[] = {
      {"vendor-unit", NodeKind::VendorUnit},       {"uart", NodeKind::Uart},
      {"i2c", NodeKind::I2c},                      {"device-specific", NodeKind::OtherDeviceSpecific},
      {"camera-terminal", NodeKind::CameraTerminal}, {"processing", NodeKind::Processing},
      {"output-terminal", NodeKind::OutputTerminal},
  };
  for (const auto& [name, kind] : kKinds)
    if (s == name) return kind;
  throw FieldError(field, "unknown node kind \"" + s + "\"");
}

// folder anchors relative flash file names. flashPrefix starts every default flash file name. ids
// collects each camera id seen so far in the whole file.
struct Context {
  std::string folder;
  std::string flashPrefix;
  std::set<std::string> ids;
};

// JSON null leaves present false, which the callers use to mark a command the part does not
// answer.
IdAnswer ParseAnswer(const json& j, const std::string& field) {
  IdAnswer a;
  if (j.is_null()) return a;  // the part does not answer this command
  const std::string text = Text(j, field);
  unsigned b[3];
  int used = 0;
  // Each %2x takes one or two hex digits. %n records how many characters were consumed, so extra
  // text is refused: "C8 40 16" consumes all 8, while "C8 40 16 00" stops at 8 of 11.
  if (std::sscanf(text.c_str(), "%2x %2x %2x%n", &b[0], &b[1], &b[2], &used) != 3 || static_cast<size_t>(used) != text.size())
    throw FieldError(field, "expected three hexadecimal bytes such as \"C8 40 16\"");
  a.present = true;
  a.bytes = {static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]), static_cast<uint8_t>(b[2])};
  return a;
}

// The part is resolved first and sets every default. The remaining fields then override single
// values of the chosen part.
void ParseFlash(const json& j, const std::string& path, CameraConfig* cam, const Context& ctx) {
  Object(j, path, {"part", "file", "status", "status2", "writeProtect", "bitFlips", "name", "size", "class", "jedec",
                   "manufacturerDevice", "signature", "statusBytes", "pageSize", "commands"});
  if (!j.contains("part")) throw FieldError(Join(path, "part"), "missing");
  const json& part = j["part"];
  // A numeric part is turned into its decimal text before lookup: 3 is looked up as "3".
  const std::string partText = part.is_string() ? part.get<std::string>() : std::to_string(Number(part, Join(path, "part"), 255));
  if (partText == "custom") {
    // A part outside the table (for extension flash files): 128 KiB, class 0, no answers
    // unless the fields below say otherwise.
    cam->flash = FlashPartInfo{};
    cam->flash.name = "custom";
    cam->flash.size = 0x20000;
  } else if (auto info = FindFlashPart(partText)) {
    cam->flash = *info;
  } else {
    throw FieldError(Join(path, "part"), "unknown flash part \"" + partText + "\"");
  }
  FlashPartInfo& f = cam->flash;
  if (j.contains("name")) f.name = Latin1Text(j["name"], Join(path, "name"));
  if (j.contains("size")) {
    f.size = static_cast<uint32_t>(Number(j["size"], Join(path, "size"), 0x4000000));
    // A power of two has exactly one bit set, so size & (size - 1) is zero only for those. 0x3000
    // & 0x2FFF = 0x2000, so 0x3000 is refused. Sizes run from 0x1000 to the cap of 0x4000000.
    if (f.size < 0x1000 || (f.size & (f.size - 1))) throw FieldError(Join(path, "size"), "a power of two from 4096 on");
  }
  if (j.contains("class")) {
    // Classes run from 0 to 10, except 7, 8 and 9. This comes before "commands" because that list
    // starts from the class's command set.
    f.commandClass = static_cast<uint8_t>(Number(j["class"], Join(path, "class"), 10));
    if (f.commandClass == 7 || f.commandClass == 8 || f.commandClass == 9)
      throw FieldError(Join(path, "class"), "no command class " + std::to_string(f.commandClass));
  }
  if (j.contains("jedec")) f.jedec = ParseAnswer(j["jedec"], Join(path, "jedec"));
  if (j.contains("manufacturerDevice")) f.manufacturerDevice = ParseAnswer(j["manufacturerDevice"], Join(path, "manufacturerDevice"));
  if (j.contains("signature")) f.signature = ParseAnswer(j["signature"], Join(path, "signature"));
  if (j.contains("commands")) {
    // The instructions the part understands, in table order (READ .. WRSR), FF for none.
    const std::string field = Join(path, "commands");
    std::istringstream in(Text(j["commands"], field));
    CommandSet set = ClassCommandSet(f.commandClass);
    std::string byte;
    size_t n = 0;
    while (in >> byte) {
      // The count is checked before indexing, so a thirteenth byte throws instead of writing past
      // entry 11. Each token must be one or two hex digits.
      if (n == 12 || byte.size() > 2 || byte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw FieldError(field, "expected twelve hexadecimal bytes, READ to WRSR");
      set[n++] = static_cast<uint8_t>(std::stoul(byte, nullptr, 16));
    }
    // Fewer than twelve bytes is refused as well, so a given list always replaces all twelve
    // entries.
    if (n != 12) throw FieldError(field, "expected twelve hexadecimal bytes, READ to WRSR");
    f.commands = set;
  }
  if (j.contains("statusBytes")) {
    // The cap of 2 together with the zero check leaves only 1 or 2.
    f.statusBytes = static_cast<uint8_t>(Number(j["statusBytes"], Join(path, "statusBytes"), 2));
    if (f.statusBytes == 0) throw FieldError(Join(path, "statusBytes"), "1 or 2");
  }
  if (j.contains("pageSize")) {
    f.pageSize = static_cast<uint32_t>(Number(j["pageSize"], Join(path, "pageSize"), 256));
    if (f.pageSize != 32 && f.pageSize != 256) throw FieldError(Join(path, "pageSize"), "32 or 256");
  }
  if (j.contains("file")) {
    // A text starting with '/' is used as given. Anything else sits under ctx.folder: "a.flash"
    // with folder "/bench" becomes "/bench/a.flash".
    const std::string f = Text(j["file"], Join(path, "file"));
    if (f.empty()) throw FieldError(Join(path, "file"), "empty");
    cam->flashFile = f[0] == '/' ? f : ctx.folder + "/" + f;
  }
  if (j.contains("status")) cam->flashStatus = static_cast<uint8_t>(Number(j["status"], Join(path, "status"), 255));
  if (j.contains("status2")) cam->flashStatus2 = static_cast<uint8_t>(Number(j["status2"], Join(path, "status2"), 255));
  if (j.contains("writeProtect")) {
    const std::string wp = Text(j["writeProtect"], Join(path, "writeProtect"));
    // "strapped-low" sets the pin low and also marks it as strapped. The other two values set only
    // the level.
    if (wp == "high") cam->writeProtectHigh = true;
    else if (wp == "low") cam->writeProtectHigh = false;
    else if (wp == "strapped-low") cam->writeProtectHigh = false, cam->writeProtectStrapped = true;
    else throw FieldError(Join(path, "writeProtect"), "expected \"high\", \"low\" or \"strapped-low\"");
  }
  // Each flip pairs a 24-bit address with a byte mask. The address is not checked against the
  // flash size here.
  if (j.contains("bitFlips")) {
    const std::string p = Join(path, "bitFlips");
    const json& flips = Array(j["bitFlips"], p);
    for (size_t i = 0; i < flips.size(); ++i) {
      const std::string fp = Index(p, i);
      Object(flips[i], fp, {"address", "mask"});
      if (!flips[i].contains("address") || !flips[i].contains("mask")) throw FieldError(fp, "needs address and mask");
      cam->bitFlips.push_back({static_cast<uint32_t>(Number(flips[i]["address"], Join(fp, "address"), 0xFFFFFF)),
                               static_cast<uint8_t>(Number(flips[i]["mask"], Join(fp, "mask"), 255))});
    }
  }
}

void ParseFaults(const json& j, const std::string& path, CameraConfig* cam) {
  const json& list = Array(j, path);
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string fp = Index(path, i);
    const json& f = Object(list[i], fp, {"selector", "direction", "nth", "times", "status", "dropOff"});
    FaultRule rule;
    if (f.contains("selector")) rule.selector = ParseSelector(f["selector"], Join(fp, "selector"));
    if (f.contains("direction")) rule.direction = ParseDirection(f["direction"], Join(fp, "direction"));
    if (f.contains("nth")) rule.nth = static_cast<uint32_t>(Number(f["nth"], Join(fp, "nth"), 0xFFFFFFFFu));
    // The check runs whether or not "nth" was given, so a rule can never fire on an nth of 0.
    if (rule.nth == 0) throw FieldError(Join(fp, "nth"), "counts from 1");
    if (f.contains("times")) rule.times = static_cast<uint32_t>(Number(f["times"], Join(fp, "times"), 0xFFFFFFFFu));
    if (f.contains("status")) rule.status = ParseStatus(f["status"], Join(fp, "status"));
    if (f.contains("dropOff")) rule.dropOff = Flag(f["dropOff"], Join(fp, "dropOff"));
    // A rule must either drop the camera off the bus or answer with a status; a rule with neither
    // is refused.
    if (!rule.dropOff && !f.contains("status")) throw FieldError(fp, "needs a status or \"dropOff\": true");
    cam->faults.push_back(rule);
  }
}

// Only the fields present are set; absent ones stay empty optionals.
void ParseIdentity(const json& j, const std::string& path, IdentityOverrides* id) {
  Object(j, path, {"devicePath", "instanceId", "parentInstanceId", "hardwareId", "locationText", "friendlyName", "busAddress"});
  auto text = [&](const char* key, std::optional<std::string>* out) {
    if (j.contains(key)) *out = Latin1Text(j[key], Join(path, key));
  };
  text("devicePath", &id->devicePath);
  text("instanceId", &id->instanceId);
  text("parentInstanceId", &id->parentInstanceId);
  text("hardwareId", &id->hardwareId);
  text("locationText", &id->locationText);
  text("friendlyName", &id->friendlyName);
  if (j.contains("busAddress")) id->busAddress = static_cast<uint32_t>(Number(j["busAddress"], Join(path, "busAddress"), 0xFFFFFFFFu));
}

// A choice between two named behaviours; true for the first.
bool Choice(const json& j, const std::string& path, const char* first, const char* second) {
  const std::string v = Text(j, path);
  if (v != first && v != second)
    throw FieldError(path, std::string("expected \"") + first + "\" or \"" + second + "\"");
  // Choice returns true for the first name, so "stays-attached" sets the boot flags below to true.
  return v == first;
}

void ParseBootOptions(const json& j, const std::string& path, BootOptions* b) {
  Object(j, path, {"romRestart", "afIspEnable", "dropBeforeResetAck"});
  if (j.contains("romRestart"))
    b->romRestartStaysAttached = Choice(j["romRestart"], Join(path, "romRestart"), "stays-attached", "re-enumerates");
  if (j.contains("afIspEnable"))
    b->afIspEnableStaysAttached = Choice(j["afIspEnable"], Join(path, "afIspEnable"), "stays-attached", "re-enumerates");
  if (j.contains("dropBeforeResetAck"))
    b->dropBeforeResetAck = Flag(j["dropBeforeResetAck"], Join(path, "dropBeforeResetAck"));
}

// Starts from the chip preset, then lets the file override USB identity, nodes, controls,
// registers and flash. Ids go into ctx.ids, so a duplicate anywhere in the tree is caught.
CameraConfig ParseCamera(const json& j, const std::string& path, Context& ctx) {
  Object(j, path, {"id", "chip", "vid", "pid", "bcdDevice", "interface", "manufacturer", "product", "serial", "xuGuid",
                   "topology", "controls", "registers", "flash", "notReadyAnswers", "faults", "customProperty",
                   "setupClass", "identity", "boot", "firmwareTags"});
  CameraConfig cam;
  if (!j.contains("id")) throw FieldError(Join(path, "id"), "missing");
  cam.id = Text(j["id"], Join(path, "id"));
  if (cam.id.empty() || cam.id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") != std::string::npos)
    throw FieldError(Join(path, "id"), "use letters, digits, '-' and '_' only");
  // The id must also fit a USB string descriptor, because it becomes the serial when none is
  // given.
  if (cam.id.size() > 126) throw FieldError(Join(path, "id"), "more than 126 characters (it is the serial unless one is given)");
  // insert reports false for an id already in the set, anywhere earlier in the file.
  if (!ctx.ids.insert(cam.id).second) throw FieldError(Join(path, "id"), "\"" + cam.id + "\" is used twice");
  if (!j.contains("chip")) throw FieldError(Join(path, "chip"), "missing");
  const std::string chip = Text(j["chip"], Join(path, "chip"));
  auto preset = FindChipPreset(chip);
  if (!preset) throw FieldError(Join(path, "chip"), "unknown chip \"" + chip + "\"");
  cam.chip = *preset;
  cam.vid = preset->vid;
  cam.pid = preset->pid;
  cam.bcdDevice = preset->bcdDevice;
  cam.product = preset->product;
  cam.manufacturer = "Zarvex Bench";
  cam.serial = cam.id;
  if (j.contains("vid")) cam.vid = static_cast<uint16_t>(Number(j["vid"], Join(path, "vid"), 0xFFFF));
  if (j.contains("pid")) cam.pid = static_cast<uint16_t>(Number(j["pid"], Join(path, "pid"), 0xFFFF));
  if (j.contains("bcdDevice")) cam.bcdDevice = static_cast<uint16_t>(Number(j["bcdDevice"], Join(path, "bcdDevice"), 0xFFFF));
  if (j.contains("interface")) cam.interfaceNumber = static_cast<uint8_t>(Number(j["interface"], Join(path, "interface"), 255));
  if (j.contains("manufacturer")) cam.manufacturer = UsbStringText(j["manufacturer"], Join(path, "manufacturer"));
  if (j.contains("product")) cam.product = UsbStringText(j["product"], Join(path, "product"));
  if (j.contains("serial")) cam.serial = UsbStringText(j["serial"], Join(path, "serial"));

  platform::Guid vendor = kFirstVendorGuid;
  if (j.contains("xuGuid")) {
    const std::string g = Text(j["xuGuid"], Join(path, "xuGuid"));
    if (g == "first") vendor = kFirstVendorGuid;
    else if (g == "second") vendor = kSecondVendorGuid;
    else if (auto parsed = platform::Guid::Parse(g)) vendor = *parsed;
    else throw FieldError(Join(path, "xuGuid"), "expected \"first\", \"second\" or a GUID");
  }
  // Without "topology" a camera has camera terminal, processing and vendor unit nodes, in that
  // order. A given list replaces them entirely, and an empty list leaves no nodes at all.
  std::vector<NodeKind> kinds = {NodeKind::CameraTerminal, NodeKind::Processing, NodeKind::VendorUnit};
  if (j.contains("topology")) {
    const std::string tp = Join(path, "topology");
    const json& list = Array(j["topology"], tp);
    kinds.clear();
    for (size_t i = 0; i < list.size(); ++i) kinds.push_back(ParseNodeKind(list[i], Index(tp, i)));
  }
  for (NodeKind k : kinds) {
    NodeConfig n;
    n.kind = k;
    // Every kind other than vendor unit, UART and I2C shares kOtherNodeGuid.
    n.propertySet = k == NodeKind::VendorUnit ? vendor : k == NodeKind::Uart ? kUartGuid : k == NodeKind::I2c ? kI2cGuid : kOtherNodeGuid;
    cam.topology.push_back(n);
  }
  if (j.contains("controls")) {
    const std::string cp = Join(path, "controls");
    if (!j["controls"].is_object()) throw FieldError(cp, "expected an object");
    for (auto it = j["controls"].begin(); it != j["controls"].end(); ++it) {
      const std::string field = Join(cp, it.key());
      // Object keys are always texts, so a name takes the name branch of ParseSelector and a
      // digit-led key goes through Number.
      const uint32_t sel = ParseSelector(json(it.key()), field);
      // Null or 0 removes the selector from the preset's controls; any other value up to 0xFFFF
      // sets its length. {"XU_SF_DATA": 0} removes selector 15.
      if (it.value().is_null()) cam.chip.controls.erase(sel);
      else if (uint32_t len = static_cast<uint32_t>(Number(it.value(), field, 0xFFFF)); len == 0) cam.chip.controls.erase(sel);
      else cam.chip.controls[sel] = len;
    }
  }
  if (j.contains("registers")) {
    const std::string rp = Join(path, "registers");
    if (!j["registers"].is_object()) throw FieldError(rp, "expected an object");
    for (auto it = j["registers"].begin(); it != j["registers"].end(); ++it) {
      const std::string field = Join(rp, it.key());
      // Register keys are numeric texts such as "0x1234", up to 0xFFFF. Each value is one byte.
      const uint16_t reg = static_cast<uint16_t>(Number(json(it.key()), field, 0xFFFF));
      cam.chip.registers[reg] = static_cast<uint8_t>(Number(it.value(), field, 255));
    }
  }
  if (!j.contains("flash")) throw FieldError(Join(path, "flash"), "missing");
  ParseFlash(j["flash"], Join(path, "flash"), &cam, ctx);
  // The default is applied only after ParseFlash, so an explicit "file" wins. Folder "/b", prefix
  // "bench-" and id "cam1" give "/b/bench-cam1.flash".
  if (cam.flashFile.empty()) cam.flashFile = ctx.folder + "/" + ctx.flashPrefix + cam.id + ".flash";
  // A shorthand for one not-ready fault rule that repeats up to 1000 times. Zero adds nothing.
  // When present, it is pushed ahead of the rules from "faults".
  if (j.contains("notReadyAnswers")) {
    FaultRule rule;
    rule.times = static_cast<uint32_t>(Number(j["notReadyAnswers"], Join(path, "notReadyAnswers"), 1000));
    rule.status = hr::kNotReady;
    if (rule.times) cam.faults.push_back(rule);
  }
  if (j.contains("faults")) ParseFaults(j["faults"], Join(path, "faults"), &cam);
  if (j.contains("customProperty")) cam.customProperty = Flag(j["customProperty"], Join(path, "customProperty"));
  if (j.contains("firmwareTags")) {
    const std::string tp = Join(path, "firmwareTags");
    if (!j["firmwareTags"].is_array()) throw FieldError(tp, "expected a list of \"FWPO\" and \"DELL\"");
    // Each tag sets its flag, so repeating a tag has no further effect. A non-text element is
    // reported under the list's path.
    for (const json& tag : j["firmwareTags"]) {
      const std::string t = Text(tag, tp);
      if (t == "FWPO") cam.firmwareWriteProtectTag = true;
      else if (t == "DELL") cam.firmwareCustomerTag = true;
      else throw FieldError(tp, "expected \"FWPO\" or \"DELL\"");
    }
  }
  if (j.contains("setupClass")) {
    const std::string c = Text(j["setupClass"], Join(path, "setupClass"));
    if (c != "imaging" && c != "camera") throw FieldError(Join(path, "setupClass"), "expected \"imaging\" or \"camera\"");
    cam.cameraClass = c == "camera";
  }
  if (j.contains("identity")) ParseIdentity(j["identity"], Join(path, "identity"), &cam.identity);
  if (j.contains("boot")) ParseBootOptions(j["boot"], Join(path, "boot"), &cam.boot);
  return cam;
}

// `tier` 0 is a host controller's root hub; USB allows five external hub tiers below it.
HubDescription ParseHub(const json& j, const std::string& path, Context& ctx, int tier) {
  // Tier 0 is the root hub. Each attached hub goes one tier deeper, so external hubs occupy tiers
  // 1 to 5.
  Object(j, path, {"ports", "vid", "pid", "attached"});
  if (tier > 5) throw FieldError(path, "a sixth tier of external hubs; USB allows five");
  HubDescription hub;
  if (j.contains("ports")) hub.ports = static_cast<uint32_t>(Number(j["ports"], Join(path, "ports"), 127));
  // The check runs whether or not "ports" was given.
  if (hub.ports == 0) throw FieldError(Join(path, "ports"), "a hub has at least one port");
  if (j.contains("vid")) hub.vid = static_cast<uint16_t>(Number(j["vid"], Join(path, "vid"), 0xFFFF));
  if (j.contains("pid")) hub.pid = static_cast<uint16_t>(Number(j["pid"], Join(path, "pid"), 0xFFFF));
  // A hub without "attached" is returned with all its ports empty.
  if (!j.contains("attached")) return hub;
  const std::string ap = Join(path, "attached");
  const json& list = Array(j["attached"], ap);
  // Collects the ports taken so far, so that one port cannot be given twice.
  std::set<uint32_t> used;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string pp = Index(ap, i);
    const json& slot = Object(list[i], pp, {"port", "camera", "hub"});
    PortDescription port;
    if (!slot.contains("port")) throw FieldError(Join(pp, "port"), "missing");
    port.port = static_cast<uint32_t>(Number(slot["port"], Join(pp, "port"), 127));
    // Ports are numbered from 1 up to the hub's port count.
    if (port.port == 0 || port.port > hub.ports)
      throw FieldError(Join(pp, "port"), "no port " + std::to_string(port.port) + " on a hub of " + std::to_string(hub.ports));
    if (!used.insert(port.port).second) throw FieldError(Join(pp, "port"), "port " + std::to_string(port.port) + " is taken");
    // Containing both keys or neither gives the same answer, which is refused.
    if (slot.contains("camera") == slot.contains("hub")) throw FieldError(pp, "needs exactly one of \"camera\" and \"hub\"");
    if (slot.contains("camera")) port.camera = ParseCamera(slot["camera"], Join(pp, "camera"), ctx);
    else port.hub.push_back(ParseHub(slot["hub"], Join(pp, "hub"), ctx, tier + 1));
    hub.attached.push_back(std::move(port));
  }
  return hub;
}

void ParseTiming(const json& j, const std::string& path, Timing* t) {
  Object(j, path, {"requestMicros", "requestMicrosPerKiB", "sectorEraseMicros", "blockEraseMicros", "chipEraseMicros",
                   "pageProgramMicros", "smallPageProgramMicros", "byteProgramMicros", "statusWriteMicros",
                   "readyPollLimitMicros", "spiByteMicros", "leaveBusMicros", "reEnumerateMicros"});
  // Each present key is capped at 10,000,000 microseconds; absent keys keep their defaults.
  auto set = [&](const char* key, uint32_t* out) {
    if (j.contains(key)) *out = static_cast<uint32_t>(Number(j[key], Join(path, key), 10000000));
  };
  set("requestMicros", &t->requestMicros);
  set("requestMicrosPerKiB", &t->requestMicrosPerKiB);
  set("sectorEraseMicros", &t->sectorEraseMicros);
  set("blockEraseMicros", &t->blockEraseMicros);
  set("chipEraseMicros", &t->chipEraseMicros);
  set("pageProgramMicros", &t->pageProgramMicros);
  set("smallPageProgramMicros", &t->smallPageProgramMicros);
  set("byteProgramMicros", &t->byteProgramMicros);
  set("statusWriteMicros", &t->statusWriteMicros);
  set("readyPollLimitMicros", &t->readyPollLimitMicros);
  set("spiByteMicros", &t->spiByteMicros);
  set("leaveBusMicros", &t->leaveBusMicros);
  set("reEnumerateMicros", &t->reEnumerateMicros);
}

}  // namespace

// Works in two stages: JSON syntax first, reported with the reader's message, then structure
// through the checkers. *out is assigned only on success, so a failure leaves it untouched.
bool ParseBenchText(const std::string& text, const std::string& fileLabel, const std::string& folder,
                    const std::string& flashPrefix, BenchDescription* out, std::string* error) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    *error = fileLabel + ": not valid JSON: " + e.what();
    return false;
  }
  try {
    // Each call gets a fresh Context, so ids from an earlier text do not count as duplicates.
    Context ctx{folder, flashPrefix, {}};
    BenchDescription d;
    // "comment" is accepted and never read, so a bench file can carry a note.
    Object(root, "(top level)", {"time", "timing", "hostControllers", "otherCaptureDevices", "comment"});
    if (root.contains("time")) {
      const std::string t = Text(root["time"], "time");
      if (t != "real" && t != "virtual") throw FieldError("time", "expected \"virtual\" or \"real\"");
      d.realTime = t == "real";
    }
    if (root.contains("timing")) ParseTiming(root["timing"], "timing", &d.timing);
    if (root.contains("hostControllers")) {
      const json& list = Array(root["hostControllers"], "hostControllers");
      // Each host controller contributes one root hub parsed at tier 0.
      if (list.size() > 10) throw FieldError("hostControllers", "at most 10 host controllers");
      for (size_t i = 0; i < list.size(); ++i) d.rootHubs.push_back(ParseHub(list[i], Index("hostControllers", i), ctx, 0));
    }
    if (root.contains("otherCaptureDevices")) {
      const json& list = Array(root["otherCaptureDevices"], "otherCaptureDevices");
      for (size_t i = 0; i < list.size(); ++i) {
        const std::string p = Index("otherCaptureDevices", i);
        Object(list[i], p, {"devicePath", "friendlyName"});
        OtherCaptureDevice o;
        if (!list[i].contains("devicePath")) throw FieldError(Join(p, "devicePath"), "missing");
        o.devicePath = Latin1Text(list[i]["devicePath"], Join(p, "devicePath"));
        // Without "friendlyName" the device is named "Virtual Camera".
        o.friendlyName = list[i].contains("friendlyName") ? Latin1Text(list[i]["friendlyName"], Join(p, "friendlyName")) : "Virtual Camera";
        d.otherDevices.push_back(o);
      }
    }
    *out = std::move(d);
    return true;
  } catch (const FieldError& e) {
    *error = fileLabel + ": " + e.what();
    return false;
  } catch (const json::exception& e) {
    *error = fileLabel + ": " + e.what();
    return false;
  }
}

}  // namespace zarvex::sim
