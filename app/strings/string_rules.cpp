/*
 * Does the counter arithmetic on marked strings: finds the contiguous '*' run, checks and
 * increments it as a decimal or hexadecimal number with carry, or fills it with random characters.
 * The string-file code uses these helpers on each burn, and PreviewValues chains ten steps of
 * NextValue for the dialog.
 */
#include "app/strings/string_rules.h"

#include <cctype>

namespace zarvex::app {
namespace {

bool IsRuleDigit(char c, StringRule rule) {
  return rule == StringRule::kDecimal ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                      : std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// One digit up; sets `carry` when the digit wraps to '0'.
char Increment(char c, StringRule rule, bool& carry) {
  carry = false;
  if (rule == StringRule::kDecimal) {
    if (c == '9') {
      carry = true;
      return '0';
    }
    return static_cast<char>(c + 1);
  }
  // Both letter cases wrap at F; below that, a letter steps within its own case, and '9' always
  // steps to uppercase 'A'.
  if (c == 'F' || c == 'f') {
    carry = true;
    return '0';
  }
  if (c == '9') return 'A';
  return static_cast<char>(c + 1);
}

}  // namespace

std::optional<std::vector<size_t>> CounterPositions(const std::string& marker) {
  std::vector<size_t> positions;
  for (size_t i = 0; i < marker.size(); ++i) {
    if (marker[i] != '*') continue;
    // Any '*' that does not directly follow the previous one breaks the run: "A*B*" gives nullopt,
    // while "AB**" gives {2, 3}.
    if (!positions.empty() && positions.back() + 1 != i) return std::nullopt;
    positions.push_back(i);
  }
  return positions;
}

bool CounterAtMaximum(const std::vector<size_t>& positions, const std::string& value, StringRule rule) {
  for (size_t p : positions) {
    char c = value[p];
    if (rule == StringRule::kDecimal ? c != '9' : (c != 'F' && c != 'f')) return false;
  }
  return true;
}

bool CounterDigitsValid(const std::vector<size_t>& positions, const std::string& value, StringRule rule) {
  for (size_t p : positions)
    if (!IsRuleDigit(value[p], rule)) return false;
  return true;
}

std::optional<std::string> NextValue(const std::string& marker, const std::string& value, StringRule rule) {
  auto positions = CounterPositions(marker);
  if (!positions || marker.size() != value.size() || !CounterDigitsValid(*positions, value, rule)) return std::nullopt;
  std::string next = value;
  // The walk starts at the rightmost counter digit. With marker "AB**" and hex value "AB9F", 'F'
  // wraps to '0' with a carry and '9' becomes 'A', giving "ABA0"; decimal "AB99" carries off the
  // left end and gives nullopt.
  for (auto it = positions->rbegin(); it != positions->rend(); ++it) {
    bool carry = false;
    next[*it] = Increment(next[*it], rule, carry);
    if (!carry) return next;
  }
  return std::nullopt;
}

std::string RandomValue(const std::string& marker, const std::string& value, const RandomSource& random) {
  std::string result = value;
  // The size leaves out the terminating null, so the modulo never picks it.
  constexpr uint32_t kAlphabetSize = sizeof kRandomAlphabet - 1;
  for (size_t i = 0; i < marker.size() && i < result.size(); ++i)
    if (marker[i] == '*') result[i] = kRandomAlphabet[random() % kAlphabetSize];
  return result;
}

Preview PreviewValues(const std::string& marker, const std::string& value, StringRule rule, const RandomSource& random) {
  if (marker.size() != value.size()) return {false, "\r\nThe length of two line should be the same.\r\n"};
  auto positions = CounterPositions(marker);
  if (!positions) return {false, "\r\n * must be continuity (  " + marker + " )\r\n"};
  if (marker.size() > kMaxStringLength) return {false, "\r\nString length must <= 30\r\n"};
  Preview preview{true, ""};
  if (rule == StringRule::kRandom) {
    // Each line is a separate draw from the same value, not a sequence.
    for (int i = 0; i < 10; ++i) preview.text += RandomValue(marker, value, random) + "\r\n";
    return preview;
  }
  if (!CounterDigitsValid(*positions, value, rule))
    return {false, std::string("\r\nThe  chars must be ") + (rule == StringRule::kDecimal ? "0~9" : "0~f") + " in " +
                       value + " \r\n"};
  std::string current = value;
  // The preview starts after the given value, so hex "0005" lists 0006 through 000F. Reaching the
  // maximum part-way drops the lines made so far and returns only the error.
  for (int i = 0; i < 10; ++i) {
    auto next = NextValue(marker, current, rule);
    if (!next) return {false, "\r\nReach max number in " + current + ", stop! \r\n"};
    current = *next;
    preview.text += current + "\r\n";
  }
  return preview;
}

}  // namespace zarvex::app
