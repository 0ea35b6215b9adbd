// The check for a newer station: the station describes itself in the update document and starts
// its updater, zarvex-update, installed beside it; it never waits for the updater and never
// shows the operator anything of the check.
#pragma once
#include <sys/types.h>

#include <string>

#include "app/settings/update_settings.h"

namespace zarvex::app {

// Where the check puts and finds things; the defaults are the running station's.
struct UpdateCheckPlace {
  std::string temporaryFolder;  // with a trailing '/'; the document "gup.xml" goes here
  std::string updater;          // the updater program
  std::string sourcePath;       // the folder of the station's executable, told to the updater
  std::string version;          // the station's version, before normalisation
  static UpdateCheckPlace OfThisStation();
};

inline constexpr char kUpdateDocumentName[] = "gup.xml";
inline constexpr char kUpdaterName[] = "zarvex-update";

// Writes the document (always when Overwrite is non-zero, else only when there is none of this
// user's), starts the updater with the document on its standard input and, with KeepGup 0,
// deletes the document at once: the updater reads the file it was handed, so it never misses it.
// The updater's process id, or -1 when the check failed (a line in the debugger output says
// why). The caller reaps the process or leaves that to ReapWhenDone.
pid_t RunUpdateCheck(const UpdateSettings& settings, const UpdateCheckPlace& place);

// At start-up: the Update keys of the first customer-named settings file; runs when
// CheckToolUpdate is non-zero.
void CheckForUpdateAtStartup();
// The window's About, CheckUpdate: the Update keys of setting.ini; always runs.
void CheckForUpdateNow();

}  // namespace zarvex::app
