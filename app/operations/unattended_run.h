// A run without the window: the command line asked for an operation, so the station loads its
// settings, finds the image and the camera, runs that one operation to its end and leaves the
// result in Result.txt for the line script.
#pragma once
#include "app/reporting/surface.h"
#include "app/startup/command_line.h"

namespace zarvex::app {

// Returns the result code; the caller exits with ExitStatusFor(code). The log pane's lines go
// to `surface` and to Log.txt. The camera backend must be installed.
int RunUnattended(const CommandLine& commandLine, Surface& surface);

}  // namespace zarvex::app
