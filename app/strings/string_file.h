// The string files: two lines in the program directory, the marker and the current value.
#pragma once
#include <string>

#include "app/strings/string_rules.h"

namespace zarvex::app {

struct StringValue {
  bool ok = false;
  std::string value;   // the value to burn
  std::string marker;  // the file's two lines as read
  std::string current;
  std::string error;   // the reason when not ok, as the log shows it
};

// Reads the file and gives the value its hexadecimal, decimal or random rule burns now.
// A counter at its maximum fails rather than wrap, so no value is ever burned twice.
StringValue ReadStringValue(const std::string& fileName, StringRule rule, const RandomSource& random);

// With `advance` set and a hexadecimal or decimal rule, rewrites the file with the marker and
// the next value ("marker\r\nvalue\r\n"), replacing it in one step so a crash never leaves a
// half-written counter. Returns the error text, empty on success or when nothing is to do.
std::string AdvanceStringValue(const std::string& fileName, StringRule rule, const std::string& marker,
                               const std::string& value, bool advance);

// The String Rule dialog's save: "marker\r\nvalue" with no line end after the value.
bool WriteStringFile(const std::string& fileName, const std::string& marker, const std::string& value);

}  // namespace zarvex::app
