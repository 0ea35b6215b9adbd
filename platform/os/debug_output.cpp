/*
 * Sends debug text to an installed sink, or to standard error only while ZARVEX_DEBUG is
 * non-empty.
 */
#include "platform/os/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace zarvex::platform {
namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;
}  // namespace

void OutputDebugString(const char* text) {
  if (!text) return;
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(g_mutex);
    // The sink is copied under the lock and called outside it, so a sink that logs or replaces
    // itself cannot deadlock on g_mutex.
    sink = g_sink;
  }
  if (sink) {
    sink(text);
    return;
  }
  // The variable is read on each call, so setting it later takes effect at the next message.
  if (const char* flag = std::getenv("ZARVEX_DEBUG"); flag && *flag) std::fputs(text, stderr);
}

void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace zarvex::platform
