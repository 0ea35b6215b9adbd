// "image info FILE [--json]": what an image file is and what a camera would become with it:
// identity (as the download shows it), envelope state, and the structure a service engineer
// looks for. "image seal IN OUT" / "image open IN OUT" wrap and unwrap the envelope with the
// build's firmware key.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_file.h"
#include "zarvex/image.h"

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

// The library takes a null pointer for a missing image, so an empty file, whose vector may
// hold none, is handed over as a valid pointer to no bytes.
const uint8_t* BytesOf(const std::vector<uint8_t>& file) {
  static constexpr uint8_t kNoBytes = 0;
  return file.empty() ? &kNoBytes : file.data();
}

Status WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  return WriteOutputFile(path, data, size) ? status::kOk : status::kAccessDenied;
}

// A value the library could read, or null.
template <typename T, typename Format>
ordered_json OrNull(const std::optional<T>& value, Format format) {
  return value ? ordered_json(format(*value)) : ordered_json(nullptr);
}

std::string HexAddress(uint32_t value) { return Hex(value, 0); }
std::string Hex32(uint32_t value) { return Hex(value, 8); }
uint8_t Number(uint8_t value) { return value; }

std::string HexBytes(const std::array<uint8_t, 32>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

ordered_json PrefixJson(const ImagePrefix& prefix) {
  ordered_json out;
  out["extVersion"] = Hex32(prefix.extVersion);
  out["slotCount"] = prefix.slotCount;
  out["codeCurr"] = prefix.codeCurr;
  out["codePrev"] = prefix.codePrev;
  out["layoutFlag"] = prefix.layoutFlag;
  ordered_json slots = ordered_json::array();
  for (const PrefixSlot& slot : prefix.slots) {
    slots.push_back({{"version", Hex32(slot.version)},
                     {"address", Hex32(slot.address)},
                     {"updatable", slot.updatable},
                     {"hashValid", slot.hashValid},
                     {"hash", HexBytes(slot.hash)}});
  }
  out["slots"] = slots;
  return out;
}

void AddPrefixed(ordered_json& layout, const PrefixedLayout& prefixed) {
  layout["fwType"] = prefixed.fwType;
  layout["fwTypeName"] = FwTypeName(prefixed.fwType);
  if (prefixed.prefix) layout["prefix"] = PrefixJson(*prefixed.prefix);
  layout["codeOffset"] = OrNull(prefixed.codeOffset, HexAddress);
  if (const auto& header = prefixed.codeHeader) {
    layout["codeHeader"] = {{"totalSize", Hex32(header->totalSize)},
                            {"attributeAddress", Hex32(header->attributeAddress)},
                            {"customSectorAddress", Hex32(header->customSectorAddress)},
                            {"codeLength", Hex32(header->codeLength)},
                            {"version", Hex32(header->version)}};
  }
  layout["attributeRecord"] = OrNull(prefixed.attributeRecord, HexAddress);
  layout["customSector"] = OrNull(prefixed.customSector, HexAddress);
}

void AddCodeBank(ordered_json& layout, const CodeBankLayout& codeBank) {
  layout["type"] = std::string(1, codeBank.type);
  layout["codeOffset"] = OrNull(codeBank.codeOffset, HexAddress);
  layout["customSector"] = OrNull(codeBank.customSector, HexAddress);
  layout["proVersion"] = OrNull(codeBank.proVersion, Number);
}

ordered_json LayoutJson(const ImageLayout& image) {
  ordered_json layout;
  layout["format"] = ImageFormatName(image.format);
  layout["payloadOffset"] = image.payloadOffset;
  layout["payloadLength"] = image.payloadLength;
  if (image.prefixed) AddPrefixed(layout, *image.prefixed);
  if (image.codeBank) AddCodeBank(layout, *image.codeBank);
  if (image.header) {
    layout["header"] = Hex(image.header->header, 4);
    layout["descriptorRecord"] = Hex(image.header->descriptorRecord, 4);
  }
  layout["stringSector"] = OrNull(image.stringSector, HexAddress);
  ordered_json indexes;
  const char* kinds[] = {"manufacturer", "product", "serial"};
  for (size_t i = 0; i < image.stringIndexes.size(); ++i) {
    indexes[kinds[i]] = OrNull(image.stringIndexes[i], Number);
  }
  layout["stringIndexes"] = indexes;
  return layout;
}

const char* EnvelopeName(EnvelopeState state) {
  switch (state) {
    case EnvelopeState::kValid: return "valid";
    case EnvelopeState::kDamaged: return "damaged";
    case EnvelopeState::kNone: break;
  }
  return "none";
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

  ImageReport report;
  if (Status s = DescribeImage(BytesOf(file), file.size(), &report); s != status::kOk) {
    return ReportFailure(context, "image info " + path, s);
  }
  const Status infoStatus = report.identityStatus;
  const ImageIdentity& identity = report.identity;

  ordered_json out;
  out["file"] = path;
  out["size"] = file.size();
  out["status"] = Hex(static_cast<uint32_t>(infoStatus), 8);
  out["envelope"] = EnvelopeName(report.envelope);
  if (report.layout) {
    out["imageCode"] = std::string(1, static_cast<char>(report.layout->code));
    out["vid"] = Hex(identity.vid, 4);
    out["pid"] = Hex(identity.pid, 4);
    out["bcd"] = Hex(identity.bcd, 4);
    out["subVersion"] = Hex(identity.subVersion, 4);
    out["manufacturer"] = Latin1ToUtf8(identity.manufacturer);
    out["product"] = Latin1ToUtf8(identity.product);
    out["serial"] = Latin1ToUtf8(identity.serial);
    out["layout"] = LayoutJson(*report.layout);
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
  const Status openStatus = OpenImage(BytesOf(file), file.size(), &opened);
  if (openStatus != status::kOk || opened.enveloped) {
    std::fprintf(stderr, "zarvex-cli: image seal failed: %s already carries an envelope%s\n", input.c_str(),
                 openStatus == status::kOk ? "" : " (damaged)");
    context.exitStatus = 1;
    return;
  }
  size_t size = file.size();
  std::vector<uint8_t> sealed;
  if (Status s = FWEncryption(BytesOf(file), &size, &sealed); s != status::kOk) return ReportFailure(context, "image seal", s);
  if (Status s = WriteFile(output, sealed.data(), size); s != status::kOk) return ReportFailure(context, "image seal " + output, s);
  std::printf("sealed %s (%zu bytes) -> %s (%zu bytes)\n", input.c_str(), file.size(), output.c_str(), size);
}

void Open(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> file;
  if (Status s = ReadImageFile(input, &file); s != status::kOk) return ReportFailure(context, "image open " + input, s);
  OpenedImage opened;
  if (Status s = OpenImage(BytesOf(file), file.size(), &opened); s != status::kOk) {
    return ReportFailure(context, "image open " + input, s);
  }
  if (!opened.enveloped) {
    std::fprintf(stderr, "zarvex-cli: image open failed: %s has no envelope\n", input.c_str());
    context.exitStatus = 1;
    return;
  }
  const auto payload = opened.Payload();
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
