// "image info FILE [--json]": what an image file is and what a camera would become with it:
// identity (as the download shows it), envelope state, and the structure a service engineer
// looks for. "image seal IN OUT" / "image open IN OUT" wrap and unwrap the envelope with the
// build's firmware key.
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/image_file.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "zarvex/image.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// A value the library could read, or null.
template <typename T, typename Format>
ordered_json OrNull(const std::optional<T>& value, Format format) {
  // The formatter runs only on a present value; an absent one becomes JSON null, which the text
  // output later prints as "none".
  return value ? ordered_json(format(*value)) : ordered_json(nullptr);
}

// Addresses, sizes and versions: JSON numbers, hexadecimal in the text output.
struct Words {
  // Set from the inverse of --json in Info: JSON keeps these values as numbers, while the text
  // output gets hexadecimal strings.
  bool text = false;
  // Address passes width 0 to Hex, while Word and Half pass 8 and 4 digits.
  ordered_json Address(uint32_t value) const { return text ? ordered_json(Hex(value, 0)) : ordered_json(value); }
  ordered_json Word(uint32_t value) const { return text ? ordered_json(Hex(value, 8)) : ordered_json(value); }
  ordered_json Half(uint16_t value) const { return text ? ordered_json(Hex(value, 4)) : ordered_json(value); }
  // The lambda keeps a pointer to this Words, so it is handed only to OrNull calls made while the
  // Words is alive.
  auto AddressOf() const {
    return [this](uint32_t value) { return Address(value); };
  }
};

// Identity formatter, so that OrNull also serves plain one-byte values, which stay JSON numbers in
// both outputs.
uint8_t Number(uint8_t value) { return value; }

// Two lowercase digits per byte, so the 32 bytes give a 64-character string; the three-byte buffer
// holds two digits and the terminator.
std::string HexBytes(const std::array<uint8_t, 32>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

// Only the versions and addresses go through Words; counts, codes and the flag stay numbers in
// both outputs. The slots appear in the order the prefix holds them.
ordered_json PrefixJson(const ImagePrefix& prefix, const Words& words) {
  ordered_json out;
  out["extVersion"] = words.Word(prefix.extVersion);
  out["slotCount"] = prefix.slotCount;
  out["codeCurr"] = prefix.codeCurr;
  out["codePrev"] = prefix.codePrev;
  out["layoutFlag"] = prefix.layoutFlag;
  ordered_json slots = ordered_json::array();
  for (const PrefixSlot& slot : prefix.slots) {
    slots.push_back({{"version", words.Word(slot.version)},
                     {"address", words.Word(slot.address)},
                     {"updatable", slot.updatable},
                     {"hashValid", slot.hashValid},
                     {"hash", HexBytes(slot.hash)}});
  }
  out["slots"] = slots;
  return out;
}

// The prefix and the code header are added only when present, while codeOffset, attributeRecord
// and customSector always appear, as null when absent.
void AddPrefixed(ordered_json& layout, const PrefixedLayout& prefixed, const Words& words) {
  layout["fwType"] = prefixed.fwType;
  layout["fwTypeName"] = FwTypeName(prefixed.fwType);
  if (prefixed.prefix) layout["prefix"] = PrefixJson(*prefixed.prefix, words);
  layout["codeOffset"] = OrNull(prefixed.codeOffset, words.AddressOf());
  if (const auto& header = prefixed.codeHeader) {
    layout["codeHeader"] = {{"totalSize", words.Word(header->totalSize)},
                            {"attributeAddress", words.Word(header->attributeAddress)},
                            {"customSectorAddress", words.Word(header->customSectorAddress)},
                            {"codeLength", words.Word(header->codeLength)},
                            {"version", words.Word(header->version)}};
  }
  layout["attributeRecord"] = OrNull(prefixed.attributeRecord, words.AddressOf());
  layout["customSector"] = OrNull(prefixed.customSector, words.AddressOf());
}

void AddCodeBank(ordered_json& layout, const CodeBankLayout& codeBank, const Words& words) {
  // The type is one character, shown as a one-character string.
  layout["type"] = std::string(1, codeBank.type);
  layout["codeOffset"] = OrNull(codeBank.codeOffset, words.AddressOf());
  layout["customSector"] = OrNull(codeBank.customSector, words.AddressOf());
  layout["proVersion"] = OrNull(codeBank.proVersion, Number);
}

// ordered_json keeps keys in insertion order, which is also the order PrintLayoutText prints them
// in.
ordered_json LayoutJson(const ImageLayout& image, const Words& words) {
  ordered_json layout;
  layout["format"] = ImageFormatName(image.format);
  layout["payloadOffset"] = image.payloadOffset;
  layout["payloadLength"] = image.payloadLength;
  if (image.prefixed) AddPrefixed(layout, *image.prefixed, words);
  if (image.codeBank) AddCodeBank(layout, *image.codeBank, words);
  if (image.header) {
    layout["header"] = words.Half(image.header->header);
    layout["descriptorRecord"] = words.Half(image.header->descriptorRecord);
  }
  layout["stringSector"] = OrNull(image.stringSector, words.AddressOf());
  ordered_json indexes;
  const char* kinds[] = {"manufacturer", "product", "serial"};
  // Entry i of stringIndexes is named by kinds[i], so the names follow the entries by position.
  for (size_t i = 0; i < image.stringIndexes.size(); ++i) {
    indexes[kinds[i]] = OrNull(image.stringIndexes[i], Number);
  }
  layout["stringIndexes"] = indexes;
  return layout;
}

// kNone breaks out to the shared return, so a value outside the three cases also reads "none".
const char* EnvelopeName(EnvelopeState state) {
  switch (state) {
    case EnvelopeState::kValid: return "valid";
    case EnvelopeState::kDamaged: return "damaged";
    case EnvelopeState::kNone: break;
  }
  return "none";
}

// Objects become a heading with their members indented two more columns; each array element gets
// its own heading such as "slots 0:"; scalars print as strings unchanged, null as "none", and
// numbers or booleans through dump.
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
      // The key and its colon are padded to 20 columns so the values line up.
      std::printf("%*s%-20s %s\n", indent, "", (key + ":").c_str(), text.c_str());
    }
  }
}

// Once DescribeImage succeeds, the report is printed even when identityStatus is a failure; the
// identity and layout fields appear only when a layout was found.
void Info(Context& context, const std::string& path) {
  std::vector<uint8_t> file;
  if (!ReadImageFile(context, path, &file)) return;

  ImageReport report;
  // Without a description there is nothing to print, so the failure is reported and nothing else
  // is printed.
  if (Status s = DescribeImage(BytesOf(file), file.size(), &report); s != status::kOk) {
    return ReportFailure(context, "image info " + path, s);
  }
  const Status infoStatus = report.identityStatus;
  const ImageIdentity& identity = report.identity;
  const Words words{!context.json};

  ordered_json out;
  out["file"] = path;
  out["size"] = file.size();
  // Cast to uint32_t, so a negative status shows as its 32-bit pattern.
  out["status"] = Hex(static_cast<uint32_t>(infoStatus), 8);
  out["statusText"] = Latin1ToUtf8(StatusText(infoStatus).c_str());
  out["envelope"] = EnvelopeName(report.envelope);
  if (report.layout) {
    out["imageCode"] = std::string(1, static_cast<char>(report.layout->code));
    out["vid"] = words.Half(identity.vid);
    out["pid"] = words.Half(identity.pid);
    out["bcd"] = words.Half(identity.bcd);
    out["subVersion"] = words.Half(identity.subVersion);
    out["manufacturer"] = Latin1ToUtf8(identity.manufacturer);
    out["product"] = Latin1ToUtf8(identity.product);
    out["serial"] = Latin1ToUtf8(identity.serial);
    out["layout"] = LayoutJson(*report.layout, words);
  }

  if (context.json) {
    PrintJson(context, out.dump(2));
  } else {
    std::printf("%-16s %s (%zu bytes)\n", "File:", path.c_str(), file.size());
    // The text output walks a fixed list of keys in its own order; keys left out (the identity
    // fields when no layout was found) are skipped.
    for (const auto& [key, label] : {std::pair{"status", "Status:"}, {"envelope", "Envelope:"}, {"imageCode", "Image code:"},
                                     {"vid", "Vendor ID:"}, {"pid", "Product ID:"}, {"bcd", "bcdDevice:"},
                                     {"subVersion", "Sub-version:"}, {"manufacturer", "Manufacturer:"},
                                     {"product", "Product:"}, {"serial", "Serial number:"}}) {
      // get<std::string> holds here because, in text mode, Words turns every value in this list
      // into a hexadecimal string, and the rest are strings already.
      if (out.contains(key)) std::printf("%-16s %s\n", label, out[key].get<std::string>().c_str());
    }
    if (out.contains("layout")) {
      std::printf("Layout:\n");
      PrintLayoutText(out["layout"], 2);
    }
  }
  // The JSON above already carries the status: the failure adds only the line and the exit.
  if (infoStatus != status::kOk) ReportFailure(context, "image info " + path, infoStatus);
}

// Seal and open print one line, or with --json one object, naming both files and sizes.
void PrintTransform(Context& context, const char* verb, const std::string& input, size_t inputSize,
                    const std::string& output, size_t outputSize) {
  if (context.json) {
    // The sizes are byte counts: the input file's, and what was written to the output.
    PrintJson(context, ordered_json{{"input", input}, {"inputSize", inputSize}, {"output", output}, {"outputSize", outputSize}}
                           .dump());
  } else {
    std::printf("%s %s (%zu bytes) -> %s (%zu bytes)\n", verb, input.c_str(), inputSize, output.c_str(), outputSize);
  }
}

bool WriteImage(Context& context, const std::string& path, const uint8_t* data, size_t size) {
  FileProblem problem;
  // The output is written straight to the path with WriteOutputFile, not replaced through a
  // scratch file.
  if (WriteOutputFile(path, data, size, &problem)) return true;
  ReportFileProblem(context, problem);
  return false;
}

// Read, refuse an empty or already enveloped input, seal, check the sealed size, write and print:
// nothing is written unless every earlier step passed.
void Seal(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> file;
  if (!ReadImageFile(context, input, &file)) return;
  if (file.empty()) return ReportError(context, kExitFailed, "image seal failed: " + input + " is empty");
  OpenedImage opened;
  const Status openStatus = OpenImage(BytesOf(file), file.size(), &opened);
  // A failure to open is taken as a damaged envelope, so the message gains " (damaged)"; a valid
  // envelope gives the message alone.
  if (openStatus != status::kOk || opened.enveloped) {
    return ReportError(context, kExitFailed,
                       "image seal failed: " + input + " already carries an envelope" +
                           (openStatus == status::kOk ? "" : " (damaged)"));
  }
  // size goes in as the plain length and comes back as the sealed length, which is then used as
  // the number of bytes of sealed to write.
  size_t size = file.size();
  std::vector<uint8_t> sealed;
  if (Status s = FWEncryption(BytesOf(file), &size, &sealed); s != status::kOk) return ReportFailure(context, "image seal", s);
  // An envelope that "image open" and the download would refuse is no use to anyone.
  if (size > kMaxImageSize) {
    return ReportError(context, kExitFailed,
                       "image seal failed: " + input + " would seal to " + std::to_string(size) +
                           " bytes, above the " + std::to_string(kMaxImageSize) + " bytes an image may have");
  }
  // The size check comes first, so an oversized result never reaches the disk.
  if (!WriteImage(context, output, sealed.data(), size)) return;
  PrintTransform(context, "sealed", input, file.size(), output, size);
}

void Open(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> file;
  if (!ReadImageFile(context, input, &file)) return;
  OpenedImage opened;
  // A failing OpenImage status is reported as it is, before the file is checked for an envelope.
  if (Status s = OpenImage(BytesOf(file), file.size(), &opened); s != status::kOk) {
    return ReportFailure(context, "image open " + input, s);
  }
  // A plain input is refused: there is nothing to unwrap.
  if (!opened.enveloped) return ReportError(context, kExitFailed, "image open failed: " + input + " has no envelope");
  const auto payload = opened.Payload();
  if (!WriteImage(context, output, payload.data(), payload.size())) return;
  PrintTransform(context, "opened", input, file.size(), output, payload.size());
}

}  // namespace

void RegisterImageCommand(CLI::App& app, Context& context) {
  auto* image = app.add_subcommand("image", "firmware image files");
  // Exactly one of info, seal and open must follow, so "image" alone is a usage error.
  image->require_subcommand(1);

  // Static, because the callback runs after this function has returned and needs the parsed value
  // to still be there.
  static std::string infoPath;
  auto* info = image->add_subcommand("info", "identity, envelope and layout of an image file");
  info->add_option("FILE", infoPath, "the image (.bin), enveloped or plain")->required();
  info->add_flag("--json", context.json, "print one JSON object, also when the image cannot be read whole");
  info->callback([&context] { Info(context, infoPath); });

  static std::string sealIn, sealOut;
  auto* seal = image->add_subcommand("seal", "wrap a plain image in the envelope (build key)");
  seal->add_option("IN", sealIn, "the plain image")->required();
  seal->add_option("OUT", sealOut, "the enveloped image to write")->required();
  // Each subcommand binds its own --json to the same context.json.
  seal->add_flag("--json", context.json, "print JSON");
  seal->callback([&context] { Seal(context, sealIn, sealOut); });

  static std::string openIn, openOut;
  auto* open = image->add_subcommand("open", "unwrap an enveloped image after checking its digest");
  open->add_option("IN", openIn, "the enveloped image")->required();
  open->add_option("OUT", openOut, "the plain image to write")->required();
  open->add_flag("--json", context.json, "print JSON");
  open->callback([&context] { Open(context, openIn, openOut); });
}

}  // namespace zarvex::cli
