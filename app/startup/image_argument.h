// The image named on the command line, found before the first camera is listed.
#pragma once
#include <optional>
#include <string>

#include "app/reporting/station_log.h"
#include "app/settings/tool_settings.h"

namespace zarvex::app {

// The argument as given when that file exists, else the same name in the program directory;
// nullopt when neither exists.
std::optional<std::string> ResolveImageArgument(const std::string& argument);

// Resolves the argument into `path`. When it cannot be found: result 9, Result.txt written,
// "Cannot open : <argument>" logged, the dated log written when enabled; returns that result
// for the run to exit with. Returns 0 otherwise.
int ResolveStartupImage(const std::string& argument, const ToolSettings& settings, StationLog& log,
                        std::string& path);

}  // namespace zarvex::app
