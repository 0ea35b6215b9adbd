// How a command says that it failed: one line on standard error and, with --json, an error
// object on standard output, plus the exit status.
#pragma once
#include <cstdint>
#include <string>

#include "cli/commands.h"
#include "cli/input_file.h"

namespace zarvex::cli {

// "<what> failed: 0x%08X <text>"; JSON {"error", "status", "statusText"}; exit 1.
// `reason`: the system's own words beside the status (for instance which udev rule is missing).
void ReportFailure(Context& context, const std::string& what, int32_t status, const std::string& reason = "");

// A message of the command's own that carries a camera status: JSON as ReportFailure; exit 1.
void ReportStatus(Context& context, const std::string& message, int32_t status);

// The file problem in the system's words; JSON {"error", "file", "errno"}; exit 1.
void ReportFileProblem(Context& context, const FileProblem& problem);

// Any other failure: the message; JSON {"error"}; the given exit status.
void ReportError(Context& context, int exitStatus, const std::string& message);

// Prints one JSON value on standard output and marks the run's JSON as printed.
void PrintJson(Context& context, const std::string& dumped);

}  // namespace zarvex::cli
