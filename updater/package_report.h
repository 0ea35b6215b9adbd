// Telling the operator where the downloaded package is. The updater installs nothing: whoever
// installs the new station takes the package from there.
#pragma once
#include <string>

namespace zarvex::updater {

// Silent: the path alone, one line on standard output (a line script reads it). Otherwise a
// desktop notification through notify-send when it is on the PATH and succeeds, else the same
// line on standard output.
void ReportPackage(const std::string& path, const std::string& version, bool silent);

}  // namespace zarvex::updater
