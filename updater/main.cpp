// zarvex-update [DOCUMENT]: reads the update document from the file named, or from standard
// input when the argument is "-" or missing (the station hands it over that way), and looks for
// a newer station. Exit 0 when nothing newer is offered or its package is ready, 1 on any
// failure; failures show nothing (ZARVEX_DEBUG=1 prints why on standard error).
#include <curl/curl.h>
#include <unistd.h>

#include <string>

#include "platform/os/paths.h"
#include "platform/os/whole_file.h"
#include "updater/updater_run.h"

namespace {

constexpr size_t kDocumentLimit = 64 * 1024;

bool ReadStandardInput(std::string* text) {
  char buf[4096];
  for (ssize_t n; (n = ::read(STDIN_FILENO, buf, sizeof buf)) != 0;) {
    if (n < 0) return false;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > kDocumentLimit) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string document;
  if (argc > 1 && std::string(argv[1]) != "-") {
    auto file = zarvex::platform::ReadWholeFile(argv[1], kDocumentLimit);
    if (!file.ok()) return zarvex::updater::kUpdaterFailed;
    document = std::move(file.bytes);
  } else if (!ReadStandardInput(&document)) {
    return zarvex::updater::kUpdaterFailed;
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return zarvex::updater::kUpdaterFailed;
  const int status = zarvex::updater::RunUpdater(document, {zarvex::platform::TempDirectory(), ""});
  curl_global_cleanup();
  return status;
}
