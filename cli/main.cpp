#include <cstdio>

#include "zarvex/status.h"
#include "cli/commands.h"

namespace zarvex::cli {

void ReportFailure(Context& context, const std::string& what, int32_t status) {
  std::fprintf(stderr, "zarvex-cli: %s failed: 0x%08X %s\n", what.c_str(), static_cast<unsigned>(status),
               StatusText(status).c_str());
  context.exitStatus = 1;
}

}  // namespace zarvex::cli

int main(int argc, char** argv) {
  using namespace zarvex::cli;
  CLI::App app{"zarvex-cli: firmware and identity tool for the maker's USB cameras"};
  app.require_subcommand(1);
  Context context;
  RegisterSelfCheckCommand(app, context);
  RegisterFlashCommand(app, context);
  RegisterImageCommand(app, context);
  RegisterCameraCommands(app, context);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "zarvex-cli: %s\n", e.what());
    return 2;
  }
  return context.exitStatus;
}
