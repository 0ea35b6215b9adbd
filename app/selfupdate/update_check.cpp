/*
 * Writes the update document into the temporary folder unless a fitting one of this user's is
 * already there. It then starts the updater with that document open on its standard input and
 * returns without waiting. Failures reach only the debugger output, through Quietly. The two entry
 * points differ only in where their settings come from and in whether CheckToolUpdate gates the
 * run.
 */
#include "app/selfupdate/update_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/selfupdate/update_document.h"
#include "platform/os/debug_output.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/replace_file.h"
#include "zarvex_version.h"

namespace zarvex::app {
namespace {

void Quietly(const std::string& what, int error) {
  platform::OutputDebugString(("update check: " + what + ": " + std::strerror(error) + "\n").c_str());
}

// A document left in a shared temporary folder is used only when it is a plain file of this
// user: anyone else's would steer the updater to another server.
bool OwnDocumentExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links. A symbolic link at the document's name fails S_ISREG, so the
  // document is written again.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

UpdateCheckPlace UpdateCheckPlace::OfThisStation() {
  const std::string folder = platform::ExecutableDirectory();
  return {platform::TempDirectory(), folder + "/" + kUpdaterName, folder, ZARVEX_VERSION};
}

pid_t RunUpdateCheck(const UpdateSettings& settings, const UpdateCheckPlace& place) {
  const std::string documentPath = place.temporaryFolder + kUpdateDocumentName;
  if (settings.overwrite != 0 || !OwnDocumentExists(documentPath)) {
    UpdateDocument document;
    // Version and Param both come from the one version string.
    document.version = NormaliseVersion(place.version);
    document.param = NormaliseVersion(place.version);
    document.infoUrl = settings.server;
    document.sourcePath = place.sourcePath;
    document.silent = settings.silentCheck != 0;
    const std::string text = BuildUpdateDocument(document);
    if (int error = platform::ReplaceFile(documentPath, text.data(), text.size(), 0644); error != 0) {
      Quietly("cannot write " + documentPath, error);
      return -1;
    }
  }
  // O_NOFOLLOW makes the open fail when the name is a symbolic link, even one put there after the
  // write.
  const int document = ::open(documentPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (document < 0) {
    Quietly("cannot open " + documentPath, errno);
    return -1;
  }
  platform::ProcessStart start;
  start.program = place.updater;
  start.args = {"-"};  // the document comes on standard input
  start.input = document;
  start.ownSession = true;
  const pid_t pid = platform::StartProcess(start);
  // errno is captured before close, which may change it, so the message names the start's own
  // error.
  const int startError = errno;
  ::close(document);
  if (pid < 0) Quietly("cannot start " + place.updater, startError);
  // The document is deleted whether or not the start succeeded, after this side has closed its
  // descriptor.
  if (settings.keepUpdaterFiles == 0) ::unlink(documentPath.c_str());
  return pid;
}

void CheckForUpdateAtStartup() {
  const UpdateSettings settings = LoadUpdateSettings();
  // The whole check is skipped when CheckToolUpdate is 0. The returned id, including -1, goes
  // straight to ReapWhenDone.
  if (settings.checkToolUpdate != 0) platform::ReapWhenDone(RunUpdateCheck(settings, UpdateCheckPlace::OfThisStation()));
}

void CheckForUpdateNow() {
  // Reads setting.ini directly and ignores CheckToolUpdate, so an operator's request always starts
  // the updater.
  const UpdateSettings settings = LoadUpdateSettingsFrom(platform::ProgramDirectory() + "/setting.ini");
  platform::ReapWhenDone(RunUpdateCheck(settings, UpdateCheckPlace::OfThisStation()));
}

}  // namespace zarvex::app
