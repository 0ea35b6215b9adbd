// Burning the strings of a download: for each kind with its burn flag set, in the order
// manufacturer, serial-number descriptor, product, module serial number, take the value,
// write it into the image, and advance the counter file. A value is used up as soon as it is
// written into the image, before the download runs, so a serial number never goes to two
// cameras even when a download fails.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/reporting/shop_floor.h"
#include "app/reporting/station_log.h"
#include "app/settings/tool_settings.h"
#include "app/strings/string_file.h"

namespace zarvex::app {

// Writes one value into the image (or, in serial-only mode, keeps it); 0 on success.
using StringWriter = std::function<int(StringKind kind, const std::string& value)>;

inline constexpr int kStringBurnFailed = 11;

struct StringBurn {
  const ToolSettings& settings;
  ShopFloor& shopFloor;
  StationLog& log;
  RandomSource random;
  // The serial number given on the command line: burned for every kind in place of its rule,
  // except the product string, and nothing is advanced.
  std::optional<std::string> serialArgument;
};

// 0, or 11 at the first failure (its text logged); the kinds before it stay written and used up.
int BurnStrings(const StringBurn& burn, const StringWriter& write);

// The value a kind would burn now, without advancing anything (for showing it); the error
// text when it cannot be read.
StringValue PeekStringValue(const StringBurn& burn, StringKind kind);

// What the "New" column shows for a kind when an image is loaded: the value it would burn (the
// command-line serial number for every kind that burns, empty when the value cannot be read),
// else the image's own string, or "*No update*" for the module serial number.
std::string ShownStringValue(const StringBurn& burn, StringKind kind, const std::string& imageString);

}  // namespace zarvex::app
