// "image info FILE [--json]": what an image file is and what a camera would become with it:
// identity (as the download shows it), envelope state, and the structure a service engineer
// looks for. "image seal IN OUT" / "image open IN OUT" wrap and unwrap the envelope with the
// build's firmware key.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"
#include "camera/image/envelope.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"
#include "camera/image/header_format.h"
#include "camera/image/image_identity.h"
#include "camera/image/image_limits.h"
#include "camera/image/image_strings.h"
#include "cli/cli_text.h"
#include "cli/commands.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;


// Reads a whole file, refusing one above the image limit before reading it.
Status ReadImageFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return status::kFileNotFound;
  if (size > kMaxImageSize) return kImageTooLarge;
  std::ifstream in(path, std::ios::binary);
  bytes->resize(size);
  if (!in || !in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size))) {
    return status::kAccessDenied;
  }
  return status::kOk;
}

Status WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size))) {
    return status::kAccessDenied;
  }
  return status::kOk;
}

const char* FwTypeName(uint8_t type) {
  switch (type) {
    case famh::kExtSecure: return "Ext secure mode";
    case famh::kExtOnly: return "Ext mode";
    case famh::kSecureCode: return "Secure mode";
    default: return "Non-secure code";
  }
}


// A value read by a library call, or null when the call failed. The call runs first: the
// value is read only after it has filled it.
template <typename T, typename Format>
ordered_json ValueOf(Status (*call)(ImageView, T*), ImageView payload, Format format) {
  T value{};
  const Status s = call(payload, &value);
  return s == status::kOk ? ordered_json(format(value)) : ordered_json(nullptr);
}

std::string HexAddress(uint32_t value) { return Hex(value, 0); }

ordered_json PrefixJson(ImageView payload) {
  ordered_json prefix;
  prefix["extVersion"] = Hex(payload.Be32(2), 8);
  prefix["slotCount"] = payload.At(famh::kSlotCountOffset);
  prefix["codeCurr"] = payload.At(famh::kCodeCurrOffset);
  prefix["codePrev"] = payload.At(famh::kCodePrevOffset);
  prefix["layoutFlag"] = payload.At(famh::kLayoutFlagOffset);
  ordered_json slots = ordered_json::array();
  for (int k = 0; k < famh::kSlotsInPrefix; ++k) {
    const ImageView::Pos slot = famh::kFirstSlot + famh::kSlotSize * k;
    std::string hash;
    bool erased = true;
    for (int i = 0; i < 32; ++i) {
      const uint8_t b = payload.At(slot + 12 + i);
      erased = erased && b == 0xFF;
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hash += two;
    }
    slots.push_back({{"version", Hex(payload.Be32(slot), 8)},
                     {"address", Hex(payload.Be32(slot + famh::kSlotAddress), 8)},
                     {"updatable", payload.Be32(slot + 8) != 0},
                     {"hashValid", !erased},
                     {"hash", hash}});
  }
  prefix["slots"] = slots;
  return prefix;
}

ordered_json FamHJson(ImageView payload) {
  ordered_json layout;
  uint8_t type = 0;
  if (GetFWType_FamH(payload, &type, payload.size()) != status::kOk) return layout;
  layout["fwType"] = type;
  layout["fwTypeName"] = FwTypeName(type);
  if (famh::HasPrefixSignature(payload)) layout["prefix"] = PrefixJson(payload);
  uint32_t codeOffset = 0;
  const Status offsetStatus = GetFWCodeOffset_FamH(payload, &codeOffset);
  layout["codeOffset"] = offsetStatus == status::kOk ? ordered_json(Hex(codeOffset, 0)) : ordered_json(nullptr);
  if (offsetStatus == status::kOk && type != famh::kExtOnly) {
    const ImageView::Pos code = codeOffset;
    layout["codeHeader"] = {{"totalSize", Hex(payload.Be32(code + famh::kTotalSize), 8)},
                            {"attributeAddress", Hex(payload.Be32(code + famh::kAttributeAddress), 8)},
                            {"customSectorAddress", Hex(payload.Be32(code + famh::kCustomSectorAddress), 8)},
                            {"codeLength", Hex(payload.Be32(code + famh::kCodeLength), 8)},
                            {"version", Hex(payload.Be32(code + famh::kCodeVersion), 8)}};
  }
  uint32_t attribute = 0;
  const Status attributeStatus = GetFWPrefixAttrAddr(payload.data(), payload.size(), &attribute);
  layout["attributeRecord"] = attributeStatus == status::kOk ? ordered_json(Hex(attribute, 0)) : ordered_json(nullptr);
  // A header whose address finds no marker answers success with position 0: no sector.
  uint32_t sector = 0;
  const Status sectorStatus = GetFWCustomSector_FamH(payload, &sector);
  layout["customSector"] = sectorStatus == status::kOk && sector != 0 ? ordered_json(Hex(sector, 0)) : ordered_json(nullptr);
  return layout;
}

ordered_json FamDJson(ImageView payload) {
  ordered_json layout;
  char letter = 'W';
  GetFWType_FamD(payload, &letter);
  layout["type"] = std::string(1, letter);
  layout["codeOffset"] = ValueOf<uint32_t>(&GetFWCodeOffset_FamD, payload, HexAddress);
  layout["customSector"] = ValueOf<uint32_t>(&GetFWCustomSector_FamD, payload, HexAddress);
  layout["proVersion"] = payload.Matches(famd::kProMarker, "PRO") ? ordered_json(payload.At(famd::kProMarker + 3)) : nullptr;
  return layout;
}

const char* FormatName(ImageCode code) {
  switch (code) {
    case image_code::kFamH: return "prefixed";
    case image_code::kFamD: return "code-bank";
    case image_code::kBootLoader: return "boot-loader";
    case image_code::kPlainAt8000:
    case image_code::kPlainAtB701:
    case image_code::kPlainAt6781: return "fixed";
    case image_code::kModel5311:
    case image_code::kIt18K: return "model";
    case image_code::kUnknown: return "unknown";
    default: return FindHeaderFormat(code) ? "header" : "unknown";
  }
}

ordered_json LayoutJson(const OpenedImage& opened, ImageCode code) {
  const ImageView payload = opened.Payload();
  ordered_json layout;
  layout["format"] = FormatName(code);
  if (code == image_code::kFamH && !famh::HasPrefixSignature(payload)) layout["format"] = "code-only";
  layout["payloadOffset"] = opened.payloadOffset;
  layout["payloadLength"] = opened.payloadLength;
  if (code == image_code::kFamH) layout.update(FamHJson(payload));
  if (code == image_code::kFamD) layout.update(FamDJson(payload));
  if (const HeaderFormat* format = FindHeaderFormat(code)) {
    layout["header"] = Hex(HeaderOf(payload), 4);
    layout["descriptorRecord"] = Hex(DescriptorRecordOf(payload, *format), 4);
  }
  layout["stringSector"] = ValueOf<uint32_t>(&GetStringSectorOffset, payload, HexAddress);
  ordered_json indexes;
  const char* kinds[] = {"manufacturer", "product", "serial"};
  for (int kind = 1; kind <= 3; ++kind) {
    uint8_t index = 0;
    const Status s = GetStringIndexFromBin(payload, kind, &index);
    indexes[kinds[kind - 1]] = s == status::kOk ? ordered_json(index) : ordered_json(nullptr);
  }
  layout["stringIndexes"] = indexes;
  return layout;
}

void PrintLayoutText(const ordered_json& value, int indent) {
  for (const auto& [key, item] : value.items()) {
    if (item.is_object()) {
      std::printf("%*s%s:\n", indent, "", key.c_str());
      PrintLayoutText(item, indent + 2);
    } else if (item.is_array()) {
      for (size_t i = 0; i < item.size(); ++i) {
        std::printf("%*s%s %zu:\n", indent, "", key.c_str(), i);
        PrintLayoutText(item[i], indent + 2);
      }
    } else {
      const std::string text = item.is_string() ? item.get<std::string>() : item.is_null() ? "none" : item.dump();
      std::printf("%*s%-20s %s\n", indent, "", (key + ":").c_str(), text.c_str());
    }
  }
}

void Info(Context& context, const std::string& path, bool json) {
  std::vector<uint8_t> file;
  if (Status s = ReadImageFile(path, &file); s != status::kOk) return ReportFailure(context, "image info " + path, s);

  OpenedImage opened;
  const Status openStatus = OpenImage(file.data(), file.size(), &opened);
  const char* envelope = openStatus == status::kOk ? (opened.enveloped ? "valid" : "none") : "damaged";
  ImageIdentity identity{};
  const Status infoStatus = Get_information_BIN(&identity, file.data(), file.size());

  ordered_json out;
  out["file"] = path;
  out["size"] = file.size();
  out["status"] = Hex(static_cast<uint32_t>(infoStatus), 8);
  out["envelope"] = envelope;
  if (openStatus == status::kOk) {
    const ImageCode code = ClassifyImage(opened.Payload());
    out["imageCode"] = std::string(1, static_cast<char>(code));
    out["vid"] = Hex(identity.vid, 4);
    out["pid"] = Hex(identity.pid, 4);
    out["bcd"] = Hex(identity.bcd, 4);
    out["subVersion"] = Hex(identity.subVersion, 4);
    out["manufacturer"] = Latin1ToUtf8(identity.manufacturer);
    out["product"] = Latin1ToUtf8(identity.product);
    out["serial"] = Latin1ToUtf8(identity.serial);
    out["layout"] = LayoutJson(opened, code);
  }

  if (json) {
    std::printf("%s\n", out.dump(2).c_str());
  } else {
    std::printf("%-16s %s (%zu bytes)\n", "File:", path.c_str(), file.size());
    for (const auto& [key, label] : {std::pair{"status", "Status:"}, {"envelope", "Envelope:"}, {"imageCode", "Image code:"},
                                     {"vid", "Vendor ID:"}, {"pid", "Product ID:"}, {"bcd", "bcdDevice:"},
                                     {"subVersion", "Sub-version:"}, {"manufacturer", "Manufacturer:"},
                                     {"product", "Product:"}, {"serial", "Serial number:"}}) {
      if (out.contains(key)) std::printf("%-16s %s\n", label, out[key].get<std::string>().c_str());
    }
    if (out.contains("layout")) {
      std::printf("Layout:\n");
      PrintLayoutText(out["layout"], 2);
    }
  }
  if (infoStatus != status::kOk) ReportFailure(context, "image info " + path, infoStatus);
}

void Seal(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> file;
  if (Status s = ReadImageFile(input, &file); s != status::kOk) return ReportFailure(context, "image seal " + input, s);
  OpenedImage opened;
  const Status openStatus = OpenImage(file.data(), file.size(), &opened);
  if (openStatus != status::kOk || opened.enveloped) {
    std::fprintf(stderr, "zarvex-cli: image seal failed: %s already carries an envelope%s\n", input.c_str(),
                 openStatus == status::kOk ? "" : " (damaged)");
    context.exitStatus = 1;
    return;
  }
  size_t size = file.size();
  std::vector<uint8_t> sealed;
  if (Status s = FWEncryption(file.data(), &size, &sealed); s != status::kOk) return ReportFailure(context, "image seal", s);
  if (Status s = WriteFile(output, sealed.data(), size); s != status::kOk) return ReportFailure(context, "image seal " + output, s);
  std::printf("sealed %s (%zu bytes) -> %s (%zu bytes)\n", input.c_str(), file.size(), output.c_str(), size);
}

void Open(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> file;
  if (Status s = ReadImageFile(input, &file); s != status::kOk) return ReportFailure(context, "image open " + input, s);
  OpenedImage opened;
  if (Status s = OpenImage(file.data(), file.size(), &opened); s != status::kOk) {
    return ReportFailure(context, "image open " + input, s);
  }
  if (!opened.enveloped) {
    std::fprintf(stderr, "zarvex-cli: image open failed: %s has no envelope\n", input.c_str());
    context.exitStatus = 1;
    return;
  }
  const ImageView payload = opened.Payload();
  if (Status s = WriteFile(output, payload.data(), payload.size()); s != status::kOk) {
    return ReportFailure(context, "image open " + output, s);
  }
  std::printf("opened %s (%zu bytes) -> %s (%zu bytes)\n", input.c_str(), file.size(), output.c_str(), payload.size());
}

}  // namespace

void RegisterImageCommand(CLI::App& app, Context& context) {
  auto* image = app.add_subcommand("image", "firmware image files");
  image->require_subcommand(1);

  static std::string infoPath;
  static bool json = false;
  auto* info = image->add_subcommand("info", "identity, envelope and layout of an image file");
  info->add_option("FILE", infoPath, "the image (.bin), enveloped or plain")->required();
  info->add_flag("--json", json, "print one JSON object");
  info->callback([&context] { Info(context, infoPath, json); });

  static std::string sealIn, sealOut;
  auto* seal = image->add_subcommand("seal", "wrap a plain image in the envelope (build key)");
  seal->add_option("IN", sealIn, "the plain image")->required();
  seal->add_option("OUT", sealOut, "the enveloped image to write")->required();
  seal->callback([&context] { Seal(context, sealIn, sealOut); });

  static std::string openIn, openOut;
  auto* open = image->add_subcommand("open", "unwrap an enveloped image after checking its digest");
  open->add_option("IN", openIn, "the enveloped image")->required();
  open->add_option("OUT", openOut, "the plain image to write")->required();
  open->callback([&context] { Open(context, openIn, openOut); });
}

}  // namespace zarvex::cli
