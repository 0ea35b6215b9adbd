#include "platform/os/profile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/os/whole_file.h"

namespace zarvex::platform {
namespace {

struct Line {
  std::string text;    // without its line end
  std::string ending;  // "\r\n", "\n" or "" (last line without one)
};

// These functions have the system's semantics and no error channel: a file that is not a
// regular file, or is larger than the whole-file bound, reads as a missing file.
std::optional<std::string> ReadFile(const std::string& path) {
  WholeFile f = ReadWholeFile(path);
  if (!f.ok()) return std::nullopt;
  return std::move(f.bytes);
}

std::vector<Line> SplitLines(const std::string& data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = data.substr(pos);
      pos = data.size();
    } else {
      line.text = data.substr(pos, nl - pos);
      line.ending.push_back('\n');
      pos = nl + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.ending.insert(line.ending.begin(), '\r');
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\0'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "[name]" gives name; anything else nullopt.
std::optional<std::string> SectionName(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// "key = value" gives key; lines without '=' nullopt.
std::optional<std::string> KeyName(const std::string& text) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(text.substr(0, eq));
}

std::string ValueOf(const std::string& text) {
  std::string v = Trim(text.substr(text.find('=') + 1));
  // A value in matching quotes loses them, as the system reader does.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

struct Lookup {
  std::optional<size_t> section;  // line index of the section header
  std::optional<size_t> key;      // line index of the key
  size_t sectionEnd = 0;          // one past the last key line of the section
};

Lookup Find(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  Lookup found;
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (auto name = SectionName(lines[i].text)) {
      if (inSection) break;  // the first section of the name is the one used
      inSection = EqualNoCase(*name, Trim(section));
      if (inSection) {
        found.section = i;
        found.sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection) continue;
    auto k = KeyName(lines[i].text);
    if (!k) continue;
    found.sectionEnd = i + 1;
    if (!found.key && EqualNoCase(*k, Trim(key))) found.key = i;
  }
  return found;
}

std::optional<std::string> ReadValue(const std::string& section, const std::string& key, const std::string& path) {
  auto data = ReadFile(path);
  if (!data) return std::nullopt;
  auto lines = SplitLines(*data);
  auto found = Find(lines, section, key);
  if (!found.key) return std::nullopt;
  return ValueOf(lines[*found.key].text);
}

}  // namespace

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path) {
  auto value = ReadValue(section, key, path);
  if (!value) return defaultValue;
  const std::string& v = *value;
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  if (i >= v.size() || !std::isdigit(static_cast<unsigned char>(v[i]))) return defaultValue;
  // Accumulate in 32 bits with wrap-around, as the system's conversion does.
  uint32_t n = 0;
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) n = n * 10u + static_cast<uint32_t>(v[i] - '0');
  return static_cast<int>(negative ? 0u - n : n);
}

size_t GetPrivateProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                               char* out, size_t capacity, const std::string& path) {
  if (!out || capacity == 0) return 0;
  std::string value = ReadValue(section, key, path).value_or(Trim(defaultValue));
  size_t n = std::min(value.size(), capacity - 1);
  std::memcpy(out, value.data(), n);
  out[n] = '\0';
  return n;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path) {
  return ReadValue(section, key, path).value_or(Trim(defaultValue));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path) {
  // Only a missing file starts empty: one that exists but cannot be read is never replaced.
  WholeFile existing = ReadWholeFile(path);
  if (!existing.ok() && existing.outcome != WholeFile::Outcome::kMissing) return false;
  const std::string data = std::move(existing.bytes);
  auto lines = SplitLines(data);
  std::string eol = data.find("\r\n") != std::string::npos || data.empty() ? "\r\n" : "\n";
  if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = eol;
  auto found = Find(lines, section, key);
  Line entry{key + "=" + value, eol};
  if (found.key) {
    entry.ending = lines[*found.key].ending;
    lines[*found.key] = entry;
  } else if (found.section) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(found.sectionEnd), entry);
  } else {
    lines.push_back(Line{"[" + section + "]", eol});
    lines.push_back(entry);
  }
  std::string out;
  for (const auto& l : lines) out += l.text + l.ending;
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << out;
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace zarvex::platform
