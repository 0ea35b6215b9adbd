// The station's command line: "-x" and "/x" both start an option, a following argument without
// that prefix is its value, and an option given alone has the value "TRUE".
#pragma once
#include <map>
#include <string>
#include <vector>

namespace zarvex::app {

// Option name to value, names compared with their case. An option without a value holds "TRUE".
using OptionMap = std::map<std::string, std::string>;

// Reads the arguments (without the program name) left to right. "-" always starts an option;
// "/" starts one only when the rest is one of the station's option names in any case, so an
// absolute path such as "/home/line/fw.bin" is a value. A value with no option before it is
// ignored.
OptionMap ParseOptions(const std::vector<std::string>& args);

struct CommandLine {
  bool autoDownload = false;
  bool autoDump = false;
  bool autoErase = false;
  std::string imageArgument;
  std::string serialArgument;
  bool hasSerialArgument = false;
  int deviceIndex = -1;
  std::string locationArgument;

  // At least one operation was asked for: the run is headless and exits with its result.
  bool Unattended() const { return autoDownload || autoDump || autoErase; }
};

// The station's reading of the options; "TRUE" counts as no value.
CommandLine ReadCommandLine(const OptionMap& options);
inline CommandLine ReadCommandLine(const std::vector<std::string>& args) { return ReadCommandLine(ParseOptions(args)); }

// What the listed position of the index option does after the first enumeration.
enum class IndexOutcome { kNone, kSelect, kNotFound };
IndexOutcome ApplyDeviceIndex(int deviceIndex, int listedCameras);
// The log line of an index beyond the list; the run then ends with result 31 when unattended.
std::string IndexNotFoundText(int deviceIndex);

}  // namespace zarvex::app
