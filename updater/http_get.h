// One HTTP(S) GET with bounded time and size: the only way the updater reaches the network.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zarvex::updater {

struct TransferBounds {
  long connectSeconds = 10;
  long totalSeconds = 30;
  long stallSeconds = 30;    // ends a transfer that moved nothing for this long
  uint64_t maxBytes = 0;     // the body's bound
};

// Receives the body piece by piece; false ends the transfer as failed.
using BodySink = std::function<bool(const char* data, size_t size)>;

// Follows at most five redirects, over http and https only, and counts an HTTP error status
// (400 and above) as a failure. false with the reason in *error when the transfer failed.
bool HttpGet(const std::string& url, const TransferBounds& bounds, const BodySink& sink, std::string* error);

}  // namespace zarvex::updater
