// "flash seal IN.ini OUT.dat": turns a flash part description into the sealed extension file
// that the tool reads from its "extension" folder, so users can add parts the built-in table
// lacks. Every field is checked before anything is written.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "cli/flash_description_check.h"
#include "cli/input_file.h"
#include "cli/output_file.h"
#include "zarvex/flash_part.h"

namespace zarvex::cli {
namespace {

// The steps run in order: read the file within kExtensionFileLimit, check that it is description
// text, check every field, then seal the file's bytes unchanged and write the result.
void Seal(Context& context, const std::string& input, const std::string& output) {
  std::vector<uint8_t> bytes;
  FileProblem problem;
  if (!ReadInputFile(input, kExtensionFileLimit, &bytes, &problem)) return ReportFileProblem(context, problem);
  // The text check comes first, so the field check only parses something that looks like a
  // description.
  if (!IsExtensionDescriptionText(bytes)) {
    return ReportError(context, kExitFailed,
                       "flash seal failed: " + input + " is not a flash description (single-byte INI text of at most " +
                           std::to_string(kExtensionFileLimit) + " bytes with an [EXTENSION_TYPE] section)");
  }
  if (auto field = FlashDescriptionProblem(input)) {
    return ReportError(context, kExitFailed, "flash seal failed: " + input + ": " + *field);
  }
  ExtensionFlashRecord record;
  // The parsed record serves only the report below. The sealed file carries the input text itself.
  ReadExtensionFlashIni(input, record);

  const auto sealed = extension_cipher::Seal(std::string(bytes.begin(), bytes.end()));
  if (!sealed) return ReportError(context, kExitFailed, "flash seal failed: the text cannot be enciphered");
  // The output is written only after sealing has succeeded.
  if (!WriteOutputFile(output, sealed->data(), sealed->size(), &problem)) return ReportFileProblem(context, problem);
  if (context.json) {
    nlohmann::ordered_json j{{"input", input},
                             {"output", output},
                             {"name", Latin1ToUtf8(record.name)},
                             {"id", {record.manufacturerId, record.command, record.deviceId}},
                             {"size", record.size}};
    PrintJson(context, j.dump());
  } else {
    std::printf("sealed %s -> %s: \"%s\", identification %02X %02X %02X, size 0x%X\n", input.c_str(), output.c_str(),
                record.name, record.manufacturerId, record.command, record.deviceId, static_cast<unsigned>(record.size));
  }
}

}  // namespace

void RegisterFlashCommand(CLI::App& app, Context& context) {
  auto* flash = app.add_subcommand("flash", "flash part descriptions");
  flash->require_subcommand(1);
  auto* seal = flash->add_subcommand("seal", "check a flash part description (INI) field by field and seal it as an extension file (.dat)");
  // These are static because the callback captures only the context. CLI11 writes into them after
  // this function has returned.
  static std::string input, output;
  seal->add_option("IN", input, "the description, an INI file")->required();
  seal->add_option("OUT", output, "the sealed file to write; place it in the tool's \"extension\" folder")->required();
  // The flag writes straight into context.json, which Seal and the report functions read.
  seal->add_flag("--json", context.json, "print JSON");
  seal->callback([&context] { Seal(context, input, output); });
}

}  // namespace zarvex::cli
