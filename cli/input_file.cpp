#include "cli/input_file.h"

#include "platform/os/whole_file.h"

namespace zarvex::cli {
namespace {

// Reads through the platform's bounded whole-file read, which refuses devices, pipes and
// oversized files before reading a byte; the refusal is passed on in its words.
bool Read(const std::string& path, size_t limit, std::string* bytes, FileProblem* problem) {
  platform::WholeFile file = platform::ReadWholeFile(path, limit);
  if (!file.ok()) {
    *problem = {path, file.errorNumber, path + ": " + file.reason};
    return false;
  }
  *bytes = std::move(file.bytes);
  return true;
}

}  // namespace

bool CheckInputFile(const std::string& path, size_t limit, FileProblem* problem) {
  std::string bytes;
  return Read(path, limit, &bytes, problem);
}

bool ReadInputFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, FileProblem* problem) {
  std::string text;
  if (!Read(path, limit, &text, problem)) return false;
  bytes->assign(text.begin(), text.end());
  return true;
}

}  // namespace zarvex::cli
