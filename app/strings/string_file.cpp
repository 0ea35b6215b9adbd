/*
 * Reads a two-line string file, checks its marker and value against the counter rules, and yields
 * the value to burn; AdvanceStringValue rewrites the file with the next counter value. Both
 * resolve the file name through ProgramRelativePath, and every failure comes back as log text
 * rather than an exception.
 */
#include "app/strings/string_file.h"

#include <sstream>

#include "app/reporting/file_output.h"
#include "platform/os/whole_file.h"

namespace zarvex::app {
namespace {

std::string PathOf(const std::string& fileName) { return ProgramRelativePath(fileName); }

StringValue Failure(std::string error) {
  StringValue v;
  v.error = std::move(error);
  return v;
}

}  // namespace

StringValue ReadStringValue(const std::string& fileName, StringRule rule, const RandomSource& random) {
  platform::WholeFile file = platform::ReadWholeFile(PathOf(fileName));
  if (!file.ok()) return Failure("\r\nopen " + fileName + " fail\r\n");
  // The lines are read as whitespace-delimited words: a value holds no blanks.
  std::istringstream words(file.bytes);
  StringValue v;
  // A file with only one word leaves current empty, which then fails the length check unless the
  // marker is empty too.
  words >> v.marker >> v.current;

  // A marker without any '*' gives an empty run; under the counter rules CounterAtMaximum then
  // returns true, so such a file fails as at maximum, while the random rule burns the value
  // unchanged.
  auto positions = CounterPositions(v.marker);
  if (!positions) return Failure("\r\n * must be continuity (  " + v.marker + " )\r\n");
  if (v.marker.size() > kMaxStringLength) return Failure("\r\nString length must <= 30\r\n");
  if (v.current.size() != v.marker.size()) return Failure("\r\nThe length of two line should be the same.\r\n");

  if (rule == StringRule::kRandom) {
    v.value = RandomValue(v.marker, v.current, random);
  } else {
    const bool decimal = rule == StringRule::kDecimal;
    if (CounterAtMaximum(*positions, v.current, rule))
      return Failure(std::string("\r\nReach max number (") + (decimal ? "9999" : "FFFF") + "...) in " + fileName +
                     ", stop burning! \r\n");
    if (!CounterDigitsValid(*positions, v.current, rule))
      return Failure(std::string("\r\nThe  chars must be ") + (decimal ? "0~9" : "0~f") + " in " + fileName + " \r\n");
    v.value = v.current;
  }
  v.ok = true;
  return v;
}

std::string AdvanceStringValue(const std::string& fileName, StringRule rule, const std::string& marker,
                               const std::string& value, bool advance) {
  if (!advance || (rule != StringRule::kHex && rule != StringRule::kDecimal)) return "";
  auto next = NextValue(marker, value, rule);
  // NextValue also gives nullopt for a broken marker, a length mismatch or a bad digit, and all of
  // these are reported with this same text.
  if (!next) return "\r\nReach max number in " + value + ", stop! \r\n";
  if (!ReplaceFile(PathOf(fileName), marker + "\r\n" + *next + "\r\n")) return "open " + fileName + " fail\r\n";
  return "";
}

bool WriteStringFile(const std::string& fileName, const std::string& marker, const std::string& value) {
  return ReplaceFile(PathOf(fileName), marker + "\r\n" + value);
}

}  // namespace zarvex::app
