// The update server's side: the address asked and the answer it gives. The answer is a small
// JSON object:
//   {"version": "0.2.0", "url": "https://host/zarvex-0.2.0.tar.xz", "sha256": "<64 hex digits>"}
// "version" is always there; "url" and "sha256" are needed only when the version is newer than
// the station's.
#pragma once
#include <optional>
#include <string>

namespace zarvex::updater {

struct ServerAnswer {
  std::string version;
  std::string url;     // http or https
  std::string sha256;  // lower-case hexadecimal
};

// The address asked: the document's address with the station's version added as the query
// parameter "version" ("?" or "&" as the address needs).
std::string QueryAddress(const std::string& infoUrl, const std::string& version);

// The answer, or nothing when it is not one: not JSON, no version text, a version that is not
// dotted decimal numbers, or a newer version without a usable package address or SHA-256.
std::optional<ServerAnswer> ParseServerAnswer(const std::string& text, const std::string& installedVersion);

}  // namespace zarvex::updater
