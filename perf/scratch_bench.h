// A bench written to a scratch folder for one benchmark, and the folder removed afterwards, so
// that runs of the benchmarks leave nothing under the temporary directory.
#pragma once
#include <filesystem>
#include <string>

#include "sim/scratch.h"

namespace zarvex::perf {

class ScratchBench {
 public:
  explicit ScratchBench(const std::string& json) : path_(sim::WriteBenchToScratch(json, &error_)) {}
  // Destroy after the bench that was opened from it: the bench writes its flash back there.
  ~ScratchBench() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
  }
  ScratchBench(const ScratchBench&) = delete;
  ScratchBench& operator=(const ScratchBench&) = delete;

  const std::string& Path() const { return path_; }    // "" when it could not be written
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
  std::string path_;
};

}  // namespace zarvex::perf
