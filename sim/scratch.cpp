/*
 * Copies a bench template, with its flash files, into a fresh scratch folder, or writes bench JSON
 * text into one. Both paths create the folder through MakeScratchFolder. On failure they return ""
 * with *error set.
 */
#include "sim/scratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zarvex::sim {
namespace {

namespace fs = std::filesystem;

std::string MakeScratchFolder(std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvex-bench-XXXXXX";
  // mkdtemp replaces the XXXXXX in the buffer in place with a unique suffix and creates the
  // folder, so pattern becomes the folder's path.
  if (!mkdtemp(pattern.data())) {
    *error = pattern + ": cannot create a scratch folder";
    return "";
  }
  return pattern;
}

}  // namespace

std::string CopyBenchToScratch(const std::string& templatePath, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(templatePath, ec)) {
    *error = templatePath + ": no such bench file";
    return "";
  }
  const std::string folder = MakeScratchFolder(error);
  if (folder.empty()) return "";
  const fs::path source(templatePath);
  const std::string target = folder + "/" + source.filename().string();
  fs::copy_file(source, target, ec);
  if (ec) {
    *error = target + ": cannot copy the bench file: " + ec.message();
    return "";
  }
  // For "benches/cam.json" the stem is "cam", so "cam-main.flash" and "cam-main.flash.status" are
  // copied but "cam.flash" is not.
  const std::string prefix = source.stem().string() + "-";
  // A bare file name has an empty parent path; the current directory is searched instead.
  const fs::path dir = source.parent_path().empty() ? fs::path(".") : source.parent_path();
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const bool flashFile = name.size() > 6 && (name.ends_with(".flash") || name.ends_with(".flash.status"));
    if (name.rfind(prefix, 0) == 0 && flashFile) {
      fs::copy_file(entry.path(), folder + "/" + name, ec);
      if (ec) {
        *error = name + ": cannot copy the flash file: " + ec.message();
        return "";
      }
    }
  }
  return target;
}

std::string WriteBenchToScratch(const std::string& jsonText, std::string* error) {
  const std::string folder = MakeScratchFolder(error);
  if (folder.empty()) return "";
  const std::string target = folder + "/bench.json";
  // Binary mode writes the text unchanged, without newline translation.
  std::ofstream out(target, std::ios::binary);
  out << jsonText;
  if (!out) {
    *error = target + ": cannot write the bench file";
    return "";
  }
  return target;
}

}  // namespace zarvex::sim
