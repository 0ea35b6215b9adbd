// The public camera handle. Every library operation is a method of this class and answers a
// status (camera/status.h); nothing throws across it.
#pragma once
#include "camera/link/trace_log.h"
#include "camera/status.h"

namespace zarvex {

class camera {
 public:
  // Stores the application's log callback for this process (a null callback is ignored);
  // cameras hand it to the trace log when they are created or opened.
  static void SetLogCallback(LogCallback callback) { trace::StoreCallback(callback); }
  // Stores the callback level mask and applies it to the trace log at once.
  static void SetLogLevel(int mask) { trace::StoreLevel(mask); }
};

}  // namespace zarvex
