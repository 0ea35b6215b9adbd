#include "app/startup/command_line.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace zarvex::app {
namespace {

constexpr const char* kTrue = "TRUE";

constexpr const char* kOptionNames[] = {"s", "S", "f", "F", "silent", "Silent", "unattended", "Unattended", "d",
                                        "D", "e", "E", "sn", "index", "location"};

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A "/" argument is an option when it names one in any case: "/Index" stays an option (with no
// effect, names being case-sensitive) rather than becoming a value of the option before it.
bool IsOptionName(const std::string& name) {
  return std::any_of(std::begin(kOptionNames), std::end(kOptionNames),
                     [&](const char* known) { return EqualNoCase(name, known); });
}

// Leading decimal digits, 0 when none; a number past the integer range saturates, so it can
// never wrap into a negative list position.
int LeadingNumber(const std::string& text) {
  long long n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    n = std::min<long long>(n * 10 + (c - '0'), INT_MAX);
  }
  return static_cast<int>(n);
}

// The option's value when it was given one other than "TRUE".
const std::string* ValueOf(const OptionMap& options, const char* name) {
  auto it = options.find(name);
  return it != options.end() && it->second != kTrue ? &it->second : nullptr;
}

}  // namespace

OptionMap ParseOptions(const std::vector<std::string>& args) {
  OptionMap options;
  std::string last;
  bool remembered = false;
  for (const std::string& arg : args) {
    const bool option = !arg.empty() && (arg[0] == '-' || (arg[0] == '/' && IsOptionName(arg.substr(1))));
    if (option) {
      last = arg.substr(1);
      options[last] = kTrue;
      remembered = true;
    } else if (remembered) {
      options[last] = arg;
      remembered = false;
    }
  }
  return options;
}

CommandLine ReadCommandLine(const OptionMap& options) {
  CommandLine cl;
  for (const char* name : {"s", "S", "f", "F"}) {
    if (!options.count(name)) continue;
    cl.autoDownload = true;
    if (const std::string* v = ValueOf(options, name)) cl.imageArgument = *v;
  }
  cl.autoDump = options.count("d") || options.count("D");
  cl.autoErase = options.count("e") || options.count("E");
  if (const std::string* v = ValueOf(options, "sn")) {
    cl.serialArgument = *v;
    cl.hasSerialArgument = true;
  }
  if (const std::string* v = ValueOf(options, "index")) cl.deviceIndex = LeadingNumber(*v);
  if (const std::string* v = ValueOf(options, "location")) cl.locationArgument = *v;
  for (const char* name : {"silent", "Silent", "unattended", "Unattended"})
    if (options.count(name)) cl.autoDownload = true;
  return cl;
}

IndexOutcome ApplyDeviceIndex(int deviceIndex, int listedCameras) {
  if (deviceIndex == -1) return IndexOutcome::kNone;
  return deviceIndex >= 0 && deviceIndex < listedCameras ? IndexOutcome::kSelect : IndexOutcome::kNotFound;
}

std::string IndexNotFoundText(int deviceIndex) {
  return "Device /index " + std::to_string(deviceIndex) + " not found.\r\n";
}

}  // namespace zarvex::app
