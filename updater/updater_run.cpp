/*
 * Runs one update check: parse the document, fetch the query address with a 64 KiB bound on the
 * reply, then parse the reply. When a newer package is offered, it is downloaded, reported, and
 * the running station is asked to close. Every failure goes through Fail, which writes the reason
 * to debug output and returns kUpdaterFailed.
 */
#include "updater/updater_run.h"

#include "app/selfupdate/update_document.h"
#include "app/startup/single_instance.h"
#include "platform/os/debug_output.h"
#include "updater/http_get.h"
#include "updater/package_download.h"
#include "updater/package_report.h"
#include "updater/server_answer.h"

namespace zarvex::updater {
namespace {

constexpr uint64_t kAnswerLimit = 64 * 1024;

int Fail(const std::string& why) {
  platform::OutputDebugString(("zarvex-update: " + why + "\n").c_str());
  return kUpdaterFailed;
}

}  // namespace

int RunUpdater(const std::string& documentText, const UpdaterPlace& place) {
  const auto document = app::ParseUpdateDocument(documentText);
  if (!document) return Fail("the update document is incomplete");
  std::string text, error;
  TransferBounds bounds;
  bounds.maxBytes = kAnswerLimit;
  const std::string query = QueryAddress(document->infoUrl, document->version);
  // The sink always accepts; the size limit on the reply is enforced by Receive through maxBytes.
  if (!HttpGet(query, bounds, [&](const char* data, size_t size) { return text.append(data, size), true; }, &error))
    return Fail(error);
  const auto answer = ParseServerAnswer(text, document->version);
  if (!answer) return Fail(query + " gave no usable answer");
  // ParseServerAnswer sets url only for a newer version, so an empty url means the offer was not
  // newer.
  if (answer->url.empty()) return kUpdaterDone;  // nothing newer is offered

  const std::string package = DownloadPackage(answer->url, answer->sha256, place.temporaryFolder,
                                              PackageFileName(answer->url, answer->version), &error);
  if (package.empty()) return Fail(error);
  ReportPackage(package, answer->version, document->silent);
  app::SingleInstance::Options options;
  options.runtimeDirectory = place.runtimeDirectory;
  // Sent only after the package is stored and reported.
  app::SingleInstance(options).AskHolderToClose();
  return kUpdaterDone;
}

}  // namespace zarvex::updater
