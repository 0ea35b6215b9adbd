// zarvex-cli: each command family registers its subcommands on the application. A command
// stores its exit status in the context; main returns it.
#pragma once
#include <CLI/CLI.hpp>
#include <string>

namespace zarvex::platform::linux_backend {
class Kernel;
}

namespace zarvex::cli {

// Exit statuses: success, the operation failed, the command line was wrong, the bench or
// camera is busy (another program holds it).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitBusy = 3;

struct Context {
  int exitStatus = kExitOk;
  bool json = false;
  // Set once a JSON object reached standard output: a run prints at most one, so a failure
  // after a result (or a second failure) adds no error object.
  bool jsonPrinted = false;
  // Where the system's cameras are reached when no bench is chosen.
  platform::linux_backend::Kernel* kernel = nullptr;
};

void RegisterSelfCheckCommand(CLI::App& app, Context& context);
void RegisterFlashCommand(CLI::App& app, Context& context);
void RegisterImageCommand(CLI::App& app, Context& context);
void RegisterCameraCommands(CLI::App& app, Context& context);
void RegisterRegisterCommands(CLI::App& app, Context& context);
void RegisterDumpCommands(CLI::App& app, Context& context);
void RegisterDownloadCommand(CLI::App& app, Context& context);
void RegisterEraseCommand(CLI::App& app, Context& context);
void RegisterProtectCommand(CLI::App& app, Context& context);
void RegisterStringsCommand(CLI::App& app, Context& context);
void RegisterResetCommand(CLI::App& app, Context& context);

}  // namespace zarvex::cli
