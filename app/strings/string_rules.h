// The counters inside burned strings. A marker shows the pattern with '*' at every counter
// position ("CKF3A****-AF"); the value of the same length holds the counter ("CKF3A0005-AF").
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/tool_settings.h"

namespace zarvex::app {

inline constexpr size_t kMaxStringLength = 30;

// Random counter characters, in the station's own order.
inline constexpr char kRandomAlphabet[] = "0123456789abcdefghijlkmnopqrstuvwxyzABCDEFGHIJLKMNOPQRSTUVWXYZ";

using RandomSource = std::function<uint32_t()>;

// The '*' positions of a marker; nullopt when they are not one contiguous run.
std::optional<std::vector<size_t>> CounterPositions(const std::string& marker);

// Whether every counter position holds the rule's largest digit ('9', or 'F'/'f').
bool CounterAtMaximum(const std::vector<size_t>& positions, const std::string& value, StringRule rule);
// Whether every counter position holds a digit of the rule (0-9, or 0-9 A-F a-f).
bool CounterDigitsValid(const std::vector<size_t>& positions, const std::string& value, StringRule rule);

// The value with its counter advanced by one under the hexadecimal or decimal rule: the walk
// starts at the last '*' and carries left; hex letters keep their case. nullopt when the carry
// would leave the counter (the counter was at its maximum).
std::optional<std::string> NextValue(const std::string& marker, const std::string& value, StringRule rule);

// The value with every counter position drawn from the random alphabet.
std::string RandomValue(const std::string& marker, const std::string& value, const RandomSource& random);

// The next ten values one per line ("%s\r\n"), or the error text, for the String Rule dialog.
struct Preview {
  bool ok = false;
  std::string text;
};
Preview PreviewValues(const std::string& marker, const std::string& value, StringRule rule, const RandomSource& random);

}  // namespace zarvex::app
