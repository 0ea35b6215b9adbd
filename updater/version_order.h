// Ordering dotted version numbers part by part, each part a decimal number of any length.
#pragma once
#include <optional>
#include <string>

namespace zarvex::updater {

// Negative when a is older than b, 0 when equal, positive when newer; a missing part counts as
// 0 ("1.2" equals "1.2.0"), and "0.10" is newer than "0.9". Nothing when either text is not a
// version: empty, or a part that is not all digits.
std::optional<int> CompareVersions(const std::string& a, const std::string& b);

}  // namespace zarvex::updater
