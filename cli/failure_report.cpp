/*
 * Every failure goes through Report: one "zarvex-cli:" line on standard error, the exit status of
 * the run's first failure kept in the context, and, in JSON mode, an error object on standard
 * output. PrintJson sets the jsonPrinted flag that Report checks, so a command that printed its
 * JSON result before failing adds only the error line.
 */
#include "cli/failure_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/cli_text.h"
#include "zarvex/status.h"

namespace zarvex::cli {
namespace {

void Report(Context& context, int exitStatus, const std::string& message, nlohmann::ordered_json object) {
  std::fprintf(stderr, "zarvex-cli: %s\n", message.c_str());
  // Only the first failure sets the exit status; later reports keep it.
  if (context.exitStatus == kExitOk) context.exitStatus = exitStatus;
  if (!context.json || context.jsonPrinted) return;
  object["error"] = Latin1ToUtf8(message.c_str());
  PrintJson(context, object.dump());
}

}  // namespace

void ReportStatus(Context& context, const std::string& message, int32_t status) {
  Report(context, kExitFailed, message,
         {{"status", Hex(static_cast<uint32_t>(status), 8)}, {"statusText", Latin1ToUtf8(StatusText(status).c_str())}});
}

// The reason is appended in parentheses only when it is not empty.
void ReportFailure(Context& context, const std::string& what, int32_t status, const std::string& reason) {
  ReportStatus(context,
               what + " failed: " + Hex(static_cast<uint32_t>(status), 8) + " " + StatusText(status) +
                   (reason.empty() ? "" : " (" + reason + ")"),
               status);
}

void ReportFileProblem(Context& context, const FileProblem& problem) {
  Report(context, kExitFailed, problem.message, {{"file", problem.path}, {"errno", problem.error}});
}

void ReportError(Context& context, int exitStatus, const std::string& message) {
  Report(context, exitStatus, message, nlohmann::ordered_json::object());
}

void PrintJson(Context& context, const std::string& dumped) {
  std::printf("%s\n", dumped.c_str());
  context.jsonPrinted = true;
}

}  // namespace zarvex::cli
