/*
 * Holds the Shift+Ctrl provider behind a mutex; it is copied under the lock and called outside it,
 * so the provider may itself call SetKeyStateProvider.
 */
#include "platform/os/keystate.h"

#include <mutex>

namespace zarvex::platform {
namespace {
std::mutex g_mutex;
std::function<bool()> g_provider;
}  // namespace

bool IsShiftCtrlDown() {
  std::function<bool()> provider;
  {
    std::lock_guard lock(g_mutex);
    provider = g_provider;
  }
  return provider ? provider() : false;
}

void SetKeyStateProvider(std::function<bool()> provider) {
  std::lock_guard lock(g_mutex);
  g_provider = std::move(provider);
}

}  // namespace zarvex::platform
