/*
 * Builds and reads the updater's small XML document with plain string searches rather than an XML
 * parser. BuildUpdateDocument escapes each value and emits a fixed sequence of elements.
 * ParseUpdateDocument takes the first matching occurrence of each element, unescapes it and trims
 * most values. NormaliseVersion rewrites the version text into dotted form before it is written.
 */
#include "app/selfupdate/update_document.h"

#include <string_view>
#include <vector>

namespace zarvex::app {
namespace {

std::string Trim(std::string_view text) {
  // Only spaces, tabs, CR and LF are trimmed; text made only of these becomes empty.
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Quotes are left as they are: values only go into element text, never into an attribute.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // This is a single left-to-right pass, so "&amp;lt;" becomes "&lt;" and not "<". An '&' that
  // starts none of the listed entities is copied unchanged.
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The text of the first element of that name ("<Name>" or "<Name attributes>"), unescaped.
std::optional<std::string> Element(const std::string& text, const std::string& name) {
  for (size_t at = text.find("<" + name); at != std::string::npos; at = text.find("<" + name, at + 1)) {
    const size_t afterName = at + 1 + name.size();
    // The name must be followed by '>' or a space, so a search for "Param" skips a longer tag such
    // as "<ParamX>".
    if (afterName >= text.size() || (text[afterName] != '>' && text[afterName] != ' ')) continue;
    const size_t open = text.find('>', afterName);
    const size_t close = text.find("</" + name + ">", afterName);
    // The first well-named candidate decides the result. If its end tag is missing or comes before
    // its '>', the element counts as missing and the search does not go on.
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    return Unescape(std::string_view(text).substr(open + 1, close - open - 1));
  }
  return std::nullopt;
}

}  // namespace

std::string NormaliseVersion(const std::string& text) {
  // '.' is the separator whenever the text has one; ',' is used only when the text has commas and
  // no dot.
  const char separator = text.find('.') != std::string::npos || text.find(',') == std::string::npos ? '.' : ',';
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // Empty parts are kept, so "1..2" stays "1..2". "1.2 .3" splits into "1", "2 " (trimmed to
    // "2") and "3", giving "1.2.3".
    if (start > 0) out += '.';
    out += Trim(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

std::string BuildUpdateDocument(const UpdateDocument& d) {
  const std::string name = Escape(d.softwareName);
  std::string out = "<?xml version=\"1.0\" ?>\n";
  out += "<!-- Dynamic generate XML, for zarvex-update -->\n";
  out += "<GUPInput>\n";
  out += "<Version>" + Escape(d.version) + "</Version>\n";
  out += "<Param>" + Escape(d.param) + "</Param>\n";
  out += "<InfoUrl>" + Escape(d.infoUrl) + "</InfoUrl>\n";
  out += "<SoftwareName>" + name + "</SoftwareName>\n";
  // The one escaped name fills all three places.
  out += "<ClassName2Close>" + name + "</ClassName2Close>\n";
  out += "<SourcePath>" + Escape(d.sourcePath) + "</SourcePath>\n";
  out += "<MessageBoxTitle isModal=\"no\">" + name + " update</MessageBoxTitle>\n";
  out += std::string("<SilentMode>") + (d.silent ? "yes" : "no") + "</SilentMode>\n";
  out += "</GUPInput>\n";
  return out;
}

std::optional<UpdateDocument> ParseUpdateDocument(const std::string& text) {
  UpdateDocument d;
  const auto version = Element(text, "Version");
  const auto param = Element(text, "Param");
  const auto infoUrl = Element(text, "InfoUrl");
  const auto sourcePath = Element(text, "SourcePath");
  const auto silent = Element(text, "SilentMode");
  if (!version || !param || !infoUrl || !sourcePath || !silent) return std::nullopt;
  d.version = Trim(*version);
  d.param = Trim(*param);
  d.infoUrl = Trim(*infoUrl);
  // SourcePath is kept untrimmed, unlike the other values, so spaces at the ends of a folder name
  // survive.
  d.sourcePath = *sourcePath;
  d.softwareName = Element(text, "SoftwareName").value_or("");
  // Anything other than exactly "no" after trimming reads as silent, "No" included.
  d.silent = Trim(*silent) != "no";
  return d;
}

}  // namespace zarvex::app
