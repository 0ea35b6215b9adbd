// "strings [--image FILE]": the descriptor strings (manufacturer, product, serial number) and
// the module serial number (SN) a camera reports, or an image would give a camera. "strings set ... --image IN
// --out OUT": writes any of them into a copy of the image; OUT appears whole or not at all,
// and only when every requested string was written and reads back. "strings set ..." without
// --image writes them into the chosen camera's flash, restarts it and reads them back.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/camera_selection.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/image_file.h"
#include "cli/output_file.h"
#include "platform/os/clock.h"
#include "zarvex/camera.h"
#include "zarvex/image.h"

namespace zarvex::cli {
namespace {

using nlohmann::ordered_json;

// The four strings, in the order they are shown and written.
struct Field {
  const char* key;    // JSON key and option name
  const char* label;  // text output
  bool glitchable;    // takes the glitch character
  Status (*read)(const uint8_t*, size_t, char*, size_t);
  Status (*write)(std::vector<uint8_t>*, size_t*, const char*, size_t, bool);
  // Into a camera's flash; none for the product, which a camera's flash is not rewritten for.
  Status (*writeCamera)(camera&, const char*, size_t, bool);
};

Status WriteSN(std::vector<uint8_t>* image, size_t* size, const char* text, size_t maxLength, bool) {
  return SetFWSNString(image, size, text, maxLength);
}

// The whole text goes to the camera; an empty one as the empty string.
size_t CameraLength(size_t chars) { return chars == 0 ? kImageTextMaxChars : chars; }
Status CameraManufacturer(camera& cam, const char* text, size_t chars, bool glitch) {
  return cam.SetManufacturerString(text, CameraLength(chars), glitch);
}
Status CameraSerial(camera& cam, const char* text, size_t chars, bool glitch) {
  return cam.SetSerialNumberString(text, CameraLength(chars), glitch);
}
Status CameraSN(camera& cam, const char* text, size_t chars, bool) { return cam.SetSNString(text, chars); }

constexpr size_t kProduct = 1;
constexpr size_t kSN = 3;

constexpr Field kFields[] = {
    {"manufacturer", "Manufacturer:", true, GetFWManufacturerString, SetFWManufacturerString, CameraManufacturer},
    {"product", "Product:", true, GetFWProductString, SetFWProductString, nullptr},
    {"serial", "Serial number:", true, GetFWSerialNumberString, SetFWSerialNumberString, CameraSerial},
    {"sn", "SN:", false, GetFWSNString, WriteSN, CameraSN},
};

// A string the image has, none when its format keeps no such string, or the failure.
struct ReadResult {
  Status status = status::kOk;
  std::optional<std::string> text;
};

ReadResult ReadField(const Field& field, const std::vector<uint8_t>& image, size_t size) {
  char text[kImageSNMaxChars + 2] = {};
  const Status s = field.read(BytesOf(image), size, text, sizeof text);
  if (s == status::kOk) return {s, std::string(text)};
  if (s == status::kNotImplemented || s == status::kNothingToDo) return {status::kOk, std::nullopt};
  return {s, std::nullopt};
}

// Control characters (the glitch character) shown as \xNN in the text output.
std::string Printable(const std::string& latin1) {
  std::string out;
  for (char c : latin1) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\x" + Hex(static_cast<unsigned char>(c), 2).substr(2);
    } else {
      out += c;
    }
  }
  return Latin1ToUtf8(out.c_str());
}

// Prints the four strings (none: null), as one JSON object or one line each.
void PrintStrings(Context& context, ordered_json out, const std::optional<std::string> (&texts)[std::size(kFields)]) {
  for (size_t i = 0; i < std::size(kFields); ++i) {
    out[kFields[i].key] = texts[i] ? ordered_json(Latin1ToUtf8(texts[i]->c_str())) : ordered_json(nullptr);
  }
  if (context.json) return PrintJson(context, out.dump());
  for (size_t i = 0; i < std::size(kFields); ++i) {
    std::printf("%-15s %s\n", kFields[i].label, texts[i] ? Printable(*texts[i]).c_str() : "(none)");
  }
}

// The camera's USB strings as its descriptors report them, and the SN in its flash.
void ShowCamera(Context& context, const CameraOptions& options) {
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) return ReportError(context, kExitFailed, CameraBackend::Explain());
  const auto chosen = OpenChosenCamera(options, context);
  if (!chosen) return;
  char usb[3][64] = {};
  if (Status s = chosen->GetDescriptorString(usb[0], usb[1], usb[2])) return ReportFailure(context, "reading the USB strings", s);
  char sn[kImageSNMaxChars + 2] = {};
  const Status snStatus = chosen->GetSNString(sn, sizeof sn);
  // A camera without custom data, or with a damaged record, has no SN to show.
  if (snStatus != status::kOk && snStatus != status::kNothingToDo && snStatus != status::kNotImplemented) {
    return ReportFailure(context, "reading the SN", snStatus);
  }
  DeviceLocation where;
  chosen->Get_information_OS(&where);
  std::optional<std::string> texts[std::size(kFields)] = {usb[0], usb[1], usb[2], std::nullopt};
  if (snStatus == status::kOk && sn[0] != '\0') texts[3] = std::string(sn);
  PrintStrings(context, ordered_json{{"location", Latin1ToUtf8(where.location)}}, texts);
}

void Show(Context& context, const std::string& path) {
  std::vector<uint8_t> file;
  if (!ReadImageFile(context, path, &file)) return;
  std::optional<std::string> texts[std::size(kFields)];
  for (size_t i = 0; i < std::size(kFields); ++i) {
    const ReadResult r = ReadField(kFields[i], file, file.size());
    if (r.status != status::kOk) return ReportFailure(context, std::string("reading the ") + kFields[i].key + " of " + path, r.status);
    texts[i] = r.text;
  }
  PrintStrings(context, ordered_json{{"file", path}}, texts);
}

struct SetRequest {
  std::string in, out;
  bool glitch = false;
  std::optional<std::string> texts[std::size(kFields)];
};

// What the image must read back after the write: the reader's text limits included.
std::string Expected(const Field& field, const std::string& text, bool glitch) {
  if (!field.glitchable) return text;
  const std::string shown = glitch ? "\x07" + text : text;
  return shown.substr(0, kImageTextMaxChars);
}

// The camera after a restart of its own (or one asked for): found again on its port.
bool FoundAgain(Context& context, camera& cam, const DeviceLocation& where) {
  const Status s = ReopenAfterRestart(cam, where);
  if (s == status::kOk) return true;
  ReportStatus(context, NotBackText(where), s);
  return false;
}

std::string CameraWriteFailure(const Field& field, Status s) {
  std::string what = std::string("writing the ") + field.key + " into the camera";
  if (s == status::kNotImplemented) what += " (this camera keeps no such string that can be rewritten in place)";
  if (s == status::kNothingToDo) what += " (this camera's string index cannot be read in place)";
  if (s == status::kInvalidArg) what += " (the text does not fit where the camera keeps it)";
  return what;
}

void SetOnCamera(Context& context, const SetRequest& request, const std::string (&latin1)[std::size(kFields)],
                 const CameraOptions& options) {
  if (request.texts[kProduct]) {
    return ReportError(context, kExitUsage,
                       "strings set: a camera's product string is not rewritten in place; write it into an image "
                       "with --image IN --out OUT");
  }
  CameraBackend backend;
  if (!backend.Start(options, context)) return;
  if (!backend.Ready()) return ReportError(context, kExitFailed, CameraBackend::Explain());
  const auto cam = OpenChosenCamera(options, context);
  if (!cam) return;
  DeviceLocation where;
  if (Status s = cam->Get_information_OS(&where)) return ReportFailure(context, "finding the camera's hub port", s);
  ordered_json written;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    if (!request.texts[i]) continue;
    const Field& field = kFields[i];
    const Status s = field.writeCamera(*cam, latin1[i].c_str(), latin1[i].size(), request.glitch);
    if (s != status::kOk) return ReportFailure(context, CameraWriteFailure(field, s), s);
    written[field.key] = Latin1ToUtf8(latin1[i].c_str());
    // Some chips restart after their write and come back as a new device on the same port.
    if (!FoundAgain(context, *cam, where)) return;
  }
  // The camera reports its strings from its flash after a restart.
  cam->Reset();
  if (!FoundAgain(context, *cam, where)) return;
  char usb[3][64] = {};
  if (Status s = cam->GetDescriptorString(usb[0], usb[1], usb[2])) return ReportFailure(context, "reading the USB strings", s);
  char sn[kImageSNMaxChars + 2] = {};
  const Status snStatus = request.texts[kSN] ? cam->GetSNString(sn, sizeof sn) : status::kOk;
  const std::optional<std::string> back[std::size(kFields)] = {
      usb[0], usb[1], usb[2], snStatus == status::kOk ? std::optional<std::string>(sn) : std::nullopt};
  for (size_t i = 0; i < std::size(kFields); ++i) {
    if (!request.texts[i]) continue;
    const std::string expected = Expected(kFields[i], latin1[i], request.glitch);
    if (back[i] != expected) {
      return ReportError(context, kExitFailed,
                         std::string("strings set failed: after a restart the camera's ") + kFields[i].key + " reads \"" +
                             (back[i] ? Printable(*back[i]) : std::string("(none)")) + "\", not \"" +
                             Printable(expected) + "\"");
    }
  }
  if (context.json) return PrintJson(context, ordered_json{{"location", Latin1ToUtf8(where.location)}, {"written", written}}.dump());
  for (const auto& [key, text] : written.items()) std::printf("%-15s %s\n", (key + ":").c_str(), text.get<std::string>().c_str());
  std::printf("written to the camera at %s and read back after a restart\n", Latin1ToUtf8(where.location).c_str());
}

void Set(Context& context, const SetRequest& request, const CameraOptions& options) {
  std::string latin1[std::size(kFields)];
  bool any = false;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    if (!request.texts[i]) continue;
    const std::optional<std::string> converted = Utf8ToLatin1(*request.texts[i]);
    if (!converted) {
      return ReportError(context, kExitUsage,
                         std::string("--") + kFields[i].key + ": the text must be UTF-8 of Latin-1 characters only (see zarvex-cli --help)");
    }
    latin1[i] = *converted;
    any = true;
  }
  if (!any) return ReportError(context, kExitUsage, "strings set: give at least one of --manufacturer, --product, --serial, --sn (see zarvex-cli --help)");
  if (request.in.empty()) {
    if (!request.out.empty()) return ReportError(context, kExitUsage, "strings set: --out goes with --image");
    return SetOnCamera(context, request, latin1, options);
  }
  if (request.out.empty()) return ReportError(context, kExitUsage, "strings set: --image needs --out");

  std::vector<uint8_t> image;
  if (!ReadImageFile(context, request.in, &image)) return;
  size_t size = image.size();
  if (image.empty()) image.push_back(0xFF);  // a valid buffer for an empty file
  ordered_json written;
  for (size_t i = 0; i < std::size(kFields); ++i) {
    if (!request.texts[i]) continue;
    const Field& field = kFields[i];
    const Status s = field.write(&image, &size, latin1[i].c_str(), latin1[i].size(), request.glitch);
    if (s != status::kOk) return ReportFailure(context, std::string("writing the ") + field.key + " into " + request.in, s);
    written[field.key] = Latin1ToUtf8(latin1[i].c_str());
  }
  for (size_t i = 0; i < std::size(kFields); ++i) {
    if (!request.texts[i]) continue;
    const Field& field = kFields[i];
    const ReadResult r = ReadField(field, image, size);
    const std::string expected = Expected(field, latin1[i], request.glitch);
    if (r.status != status::kOk || r.text != expected) {
      return ReportError(context, kExitFailed,
                         std::string("strings set failed: the ") + field.key + " reads back as \"" +
                             (r.text ? Printable(*r.text) : std::string("(none)")) + "\", not \"" + Printable(expected) +
                             "\"; " + request.out + " was not written");
    }
  }
  FileProblem problem;
  if (!ReplaceOutputFile(request.out, image.data(), size, &problem)) return ReportFileProblem(context, problem);
  if (context.json) {
    return PrintJson(context, ordered_json{{"input", request.in}, {"output", request.out}, {"outputSize", size}, {"written", written}}.dump());
  }
  for (const auto& [key, text] : written.items()) std::printf("%-15s %s\n", (key + ":").c_str(), text.get<std::string>().c_str());
  std::printf("written to %s (%zu bytes)\n", request.out.c_str(), size);
}

}  // namespace

void RegisterStringsCommand(CLI::App& app, Context& context) {
  static std::string imagePath;
  static CameraOptions options;
  auto* strings = app.add_subcommand("strings", "the descriptor strings and the SN of a camera, or of an image");
  strings->add_option("--image", imagePath, "an image (.bin), enveloped or plain, instead of a camera");
  AddCameraOptions(*strings, options, context);
  strings->callback([&context, strings] {
    if (!strings->get_subcommands().empty()) return;
    if (!imagePath.empty()) return Show(context, imagePath);
    ShowCamera(context, options);
  });

  static SetRequest request;
  static CameraOptions setOptions;
  auto* set = strings->add_subcommand("set", "write strings into the chosen camera, or into a copy of an image");
  for (size_t i = 0; i < std::size(kFields); ++i) {
    set->add_option(std::string("--") + kFields[i].key, request.texts[i],
                    i == 3 ? "the module serial number, 2 to 126 characters" : "the text, at most 32 characters (Latin-1)");
  }
  set->add_flag("--glitch", request.glitch, "put the character U+0007 in front of the manufacturer, product and serial");
  set->add_option("--image", request.in, "the image to start from instead of a camera (with --out)");
  set->add_option("--out", request.out, "the image to write (replaced whole)");
  AddCameraOptions(*set, setOptions, context);
  set->callback([&context] { Set(context, request, setOptions); });
}

}  // namespace zarvex::cli
