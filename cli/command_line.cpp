// The command line: every command registered, the words parsed and run, the exit status.
#include "cli/command_line.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/failure_report.h"
#include "zarvex/key_fingerprints.h"

namespace zarvex::cli {
namespace {

std::string HexFingerprint(const KeyFingerprint& fingerprint) {
  std::string text;
  for (uint8_t b : fingerprint) text += Hex(b, 2).substr(2);
  return text;
}

std::string VersionText() {
  return std::string("zarvex-cli ") + ZARVEX_VERSION + "\nfirmware key fingerprint:  " +
         HexFingerprint(FirmwareKeyFingerprint()) + "\nextension key fingerprint: " +
         HexFingerprint(ExtensionKeyFingerprint());
}

bool AsksForJson(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) return true;
  }
  return false;
}

const CLI::App* FindCommand(const CLI::App& app, const std::string& word) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->check_name(word)) return command;
  }
  return nullptr;
}

// The first word where a command was expected and none of that name exists; empty if none.
std::string UnknownCommand(const CLI::App& app, int argc, char** argv) {
  const CLI::App* at = &app;
  for (int i = 1; i < argc && argv[i][0] != '-'; ++i) {
    const CLI::App* next = FindCommand(*at, argv[i]);
    if (!next) return at->get_require_subcommand_min() > 0 ? argv[i] : "";
    at = next;
  }
  return "";
}

}  // namespace

int RunCommandLine(int argc, char** argv, platform::linux_backend::Kernel& kernel) {
  CLI::App app{"zarvex-cli: firmware and identity tool for the maker's USB cameras"};
  app.name("zarvex-cli");  // not the path it was started by, which may be a build folder
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText());
  Context context;
  context.kernel = &kernel;
  RegisterSelfCheckCommand(app, context);
  RegisterFlashCommand(app, context);
  RegisterImageCommand(app, context);
  RegisterCameraCommands(app, context);
  RegisterDumpCommands(app, context);
  RegisterDownloadCommand(app, context);
  RegisterEraseCommand(app, context);
  RegisterProtectCommand(app, context);
  RegisterStringsCommand(app, context);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string message = e.what();
    const auto runWithHelp = message.find("Run with --help");
    if (runWithHelp != std::string::npos) message.erase(runWithHelp);
    while (!message.empty() && (message.back() == ' ' || message.back() == '\n')) message.pop_back();
    // CLI11 only says that a command is required when the first word is no command.
    if (const std::string word = UnknownCommand(app, argc, argv); !word.empty()) {
      message = "unknown command \"" + word + "\"";
    }
    context.json = AsksForJson(argc, argv);
    ReportError(context, kExitUsage, message + " (see zarvex-cli --help)");
    return kExitUsage;
  }
  return context.exitStatus;
}

}  // namespace zarvex::cli
