// "flash seal IN.ini OUT.dat": turns a flash part description into the sealed extension file
// that the tool reads from its "extension" folder, so users can add parts the built-in table
// lacks. The description is checked the way the tool will read it before anything is written.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output_file.h"
#include "zarvex/flash_part.h"

namespace zarvex::cli {
namespace {

int Seal(const std::string& input, const std::string& output) {
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "zarvex-cli: cannot read %s\n", input.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!IsExtensionDescriptionText(bytes)) {
    std::fprintf(stderr,
                 "zarvex-cli: %s is not a flash description (single-byte INI text of at most %zu bytes "
                 "with an [EXTENSION_TYPE] section)\n",
                 input.c_str(), kExtensionFileLimit);
    return 1;
  }
  ExtensionFlashRecord record;
  ReadExtensionFlashIni(input, record);
  if (record.customFlash != 1)
    std::fprintf(stderr, "zarvex-cli: warning: CUSTOM_FLASH is not 1, so the tool will not match this part\n");

  const auto sealed = extension_cipher::Seal(text);
  if (!sealed || !WriteOutputFile(output, sealed->data(), sealed->size())) {
    std::fprintf(stderr, "zarvex-cli: cannot write %s\n", output.c_str());
    return 1;
  }
  std::printf("sealed %s -> %s: \"%s\", identification %02X %02X %02X, size 0x%X\n", input.c_str(), output.c_str(),
              record.name, record.manufacturerId, record.command, record.deviceId, static_cast<unsigned>(record.size));
  return 0;
}

}  // namespace

void RegisterFlashCommand(CLI::App& app, Context& context) {
  auto* flash = app.add_subcommand("flash", "flash part descriptions");
  flash->require_subcommand(1);
  auto* seal = flash->add_subcommand("seal", "seal a flash part description (INI) as an extension file (.dat)");
  static std::string input, output;
  seal->add_option("IN", input, "the description, an INI file")->required()->check(CLI::ExistingFile);
  seal->add_option("OUT", output, "the sealed file to write; place it in the tool's \"extension\" folder")->required();
  seal->callback([&context] { context.exitStatus = Seal(input, output); });
}

}  // namespace zarvex::cli
