/*
 * Builds the address the updater asks and turns the server's JSON reply into a ServerAnswer.
 * ParseServerAnswer compares the offered version with the installed one to decide whether url and
 * sha256 must be present. An answer that is not newer comes back with both empty, which RunUpdater
 * reads as nothing offered.
 */
#include "updater/server_answer.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "updater/version_order.h"

namespace zarvex::updater {
namespace {

// Keeps only unreserved characters and escapes every other byte as %XX; for example, "1.2 beta"
// becomes 1.2%20beta.
std::string PercentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool IsWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::optional<std::string> Text(const nlohmann::json& answer, const char* key) {
  const auto it = answer.find(key);
  if (it == answer.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string QueryAddress(const std::string& infoUrl, const std::string& version) {
  const size_t fragment = std::min(infoUrl.find('#'), infoUrl.size());
  const std::string base = infoUrl.substr(0, fragment);
  return base + (base.find('?') == std::string::npos ? "?" : "&") + "version=" + PercentEncoded(version);
}

std::optional<ServerAnswer> ParseServerAnswer(const std::string& text, const std::string& installedVersion) {
  // The false argument makes parse return a discarded value instead of throwing, and is_object
  // then rejects that value.
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  ServerAnswer a;
  const auto version = Text(answer, "version");
  if (!version) return std::nullopt;
  a.version = *version;
  const auto order = CompareVersions(a.version, installedVersion);
  if (!order) return std::nullopt;
  // Not newer: returned without url or sha256, even when the reply carries them.
  if (*order <= 0) return a;
  const auto url = Text(answer, "url");
  auto sha256 = Text(answer, "sha256");
  if (!url || !IsWebAddress(*url) || !sha256 || sha256->size() != 64 ||
      !std::all_of(sha256->begin(), sha256->end(), [](unsigned char c) { return std::isxdigit(c); }))
    return std::nullopt;
  std::transform(sha256->begin(), sha256->end(), sha256->begin(), [](unsigned char c) { return std::tolower(c); });
  a.url = *url;
  a.sha256 = *sha256;
  return a;
}

}  // namespace zarvex::updater
