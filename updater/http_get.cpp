/*
 * Runs one GET through libcurl's easy interface and passes each received piece of the body to the
 * caller's sink. The pieces reach the sink through Receive, which counts the bytes against the
 * size bound. HttpGet sets up the handle, points the write callback at a Receiver on its own
 * stack, and on failure puts the library's message into *error.
 */
#include "updater/http_get.h"

#include <curl/curl.h>

#include <memory>

namespace zarvex::updater {
namespace {

struct Receiver {
  const BodySink* sink;
  uint64_t bound;
  uint64_t received = 0;
};

// The bytes are counted before the check, so a piece that crosses the bound is refused whole and
// never reaches the sink; with a bound of 0 any non-empty body fails.
size_t Receive(char* data, size_t size, size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const size_t bytes = size * count;
  receiver->received += bytes;
  // Returning fewer bytes than given makes the library end the transfer as failed.
  if (receiver->received > receiver->bound || !(*receiver->sink)(data, bytes)) return 0;
  return bytes;
}

}  // namespace

bool HttpGet(const std::string& url, const TransferBounds& bounds, const BodySink& sink, std::string* error) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    *error = "cannot start a transfer";
    return false;
  }
  Receiver receiver{&sink, bounds.maxBytes};
  // The library fills this with a detailed message on failure; it starts zeroed, so an empty first
  // byte means none was written and the generic text for the result code is used.
  char reason[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  // Keeps the library from using signals to carry out its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, bounds.connectSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, bounds.totalSeconds);
  // With a limit of 1 byte per second, a transfer that moves nothing for stallSeconds is ended.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, bounds.stallSeconds);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.maxBytes));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "zarvex-update");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, reason);
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    *error = url + ": " + (reason[0] ? reason : curl_easy_strerror(result));
    return false;
  }
  return true;
}

}  // namespace zarvex::updater
