// One run of the updater, from the document's text to the report.
#pragma once
#include <string>

namespace zarvex::updater {

struct UpdaterPlace {
  std::string temporaryFolder;   // with a trailing '/'; the package goes here
  std::string runtimeDirectory;  // where the station listens; empty: the station's default
};

inline constexpr int kUpdaterDone = 0;    // nothing newer, or the newer package is ready
inline constexpr int kUpdaterFailed = 1;  // said only in the debugger output

// Asks the document's address, and when a newer version is offered downloads and checks its
// package, reports where it is and asks the running station to close.
int RunUpdater(const std::string& documentText, const UpdaterPlace& place);

}  // namespace zarvex::updater
