/*
 * Compares dotted decimal versions part by part after stripping leading zeros, so parts of any
 * length compare as numbers without conversion. Parts rejects the whole text when any part is
 * empty or holds a non-digit.
 */
#include "updater/version_order.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zarvex::updater {
namespace {

// The parts without their leading zeros, so that numbers compare by length, then digit by digit.
std::optional<std::vector<std::string>> Parts(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // A trailing or doubled dot yields an empty part and so no version, as with "1." or "1..2".
    const size_t end = std::min(text.find('.', start), text.size());
    std::string part = text.substr(start, end - start);
    if (part.empty() || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    // All-zero parts become empty, so "00" and a missing part both compare as the empty string,
    // which stands for 0.
    part.erase(0, std::min(part.find_first_not_of('0'), part.size()));
    parts.push_back(part);
    if (end == text.size()) return parts;
    start = end + 1;
  }
}

}  // namespace

std::optional<int> CompareVersions(const std::string& a, const std::string& b) {
  const auto left = Parts(a), right = Parts(b);
  if (!left || !right) return std::nullopt;
  for (size_t i = 0; i < std::max(left->size(), right->size()); ++i) {
    const std::string x = i < left->size() ? (*left)[i] : "", y = i < right->size() ? (*right)[i] : "";
    // Fewer digits means a smaller number, so "9" against "10" gives -1; equal lengths fall back
    // to character order.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

}  // namespace zarvex::updater
