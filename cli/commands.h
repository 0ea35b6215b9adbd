// zarvex-cli: each command family registers its subcommands on the application. A command
// stores its exit status in the context; main returns it.
#pragma once
#include <CLI/CLI.hpp>
#include <string>

namespace zarvex::cli {

struct Context {
  int exitStatus = 0;
  bool json = false;
};

// One line on standard error naming the status value and its text; sets a non-zero exit.
void ReportFailure(Context& context, const std::string& what, int32_t status);

void RegisterSelfCheckCommand(CLI::App& app, Context& context);
void RegisterFlashCommand(CLI::App& app, Context& context);
void RegisterImageCommand(CLI::App& app, Context& context);
void RegisterCameraCommands(CLI::App& app, Context& context);

}  // namespace zarvex::cli
