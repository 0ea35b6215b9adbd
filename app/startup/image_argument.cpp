/*
 * Turns the command-line image name into an existing path, or records the load failure in the
 * result file and the log so an unattended run can exit with it.
 */
#include "app/startup/image_argument.h"

#include <unistd.h>

#include "app/reporting/result_codes.h"
#include "app/reporting/result_files.h"
#include "platform/os/paths.h"

namespace zarvex::app {
namespace {

bool Exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

}  // namespace

std::optional<std::string> ResolveImageArgument(const std::string& argument) {
  if (Exists(argument)) return argument;
  // An absolute path that does not exist is not retried under the program directory; an empty
  // argument already failed in Exists and stops here.
  if (argument.empty() || argument.front() == '/') return std::nullopt;
  std::string inProgramDirectory = platform::ProgramDirectory() + "/" + argument;
  if (Exists(inProgramDirectory)) return inProgramDirectory;
  return std::nullopt;
}

int ResolveStartupImage(const std::string& argument, const ToolSettings& settings, StationLog& log,
                        std::string& path) {
  if (auto found = ResolveImageArgument(argument)) {
    path = *found;
    return result::kSuccess;
  }
  WriteResultFile(result::kFwLoadFail);
  log.Append("Cannot open : " + argument + "\r\n");
  if (settings.log) WriteDatedLog(log.Pane());
  return result::kFwLoadFail;
}

}  // namespace zarvex::app
