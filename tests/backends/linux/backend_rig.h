// A bench served to the library through either backend: the bench backend, or the Linux
// backend over the kernel stand-in built from the same bench. Scenarios written against the
// installed platform services run unchanged on both.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/bench/install.h"
#include "backends/linux/install.h"
#include "sim/scratch.h"
#include "support/fake_kernel/fake_kernel.h"

namespace zarvex::test {

enum class Backend { kBench, kLinux };

// Flash contents by camera id.
using FlashFiles = std::map<std::string, std::vector<uint8_t>>;

inline const char* BackendName(Backend b) { return b == Backend::kBench ? "bench" : "linux"; }

class BackendRig {
 public:
  BackendRig() = default;
  ~BackendRig() { Close(); }
  BackendRig(const BackendRig&) = delete;
  BackendRig& operator=(const BackendRig&) = delete;

  // Writes the bench JSON to a scratch folder, with the flash contents of the cameras named in
  // `flashes` (by id; the others start erased), and serves it through `backend`.
  bool Open(Backend backend, const std::string& json, const FlashFiles& flashes = {}) {
    std::string error;
    const std::string path = sim::WriteBenchToScratch(json, &error);
    for (const auto& [id, bytes] : flashes) {
      if (path.empty()) break;
      std::ofstream out(std::filesystem::path(path).parent_path() / ("bench-" + id + ".flash"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return Serve(backend, path, error);
  }
  // A scratch copy of a bench checked into data/benches/.
  bool OpenPreset(Backend backend, const std::string& name) {
    const char* source = std::getenv("ZARVEX_SOURCE_DIR");
    const std::filesystem::path root = source ? source : std::filesystem::path(__FILE__).parent_path() / "../../..";
    std::string error;
    return Serve(backend, sim::CopyBenchToScratch((root / "data/benches" / (name + ".json")).string(), &error), error);
  }

  sim::Bench& Bench() { return kernel_ ? kernel_->Bench() : bench_->Bench(); }
  FakeKernel* Kernel() { return kernel_.get(); }

  void Close() {
    linux_.reset();
    kernel_.reset();
    bench_.reset();
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
    path_.clear();
  }

 private:
  bool Serve(Backend backend, const std::string& path, std::string error) {
    Close();
    path_ = path;
    EXPECT_FALSE(path_.empty()) << error;
    if (path_.empty()) return false;
    if (backend == Backend::kBench) {
      bench_ = platform::bench::Open(path_, &error);
    } else {
      kernel_ = FakeKernel::Open(path_, std::filesystem::path(path_).parent_path() / "kernel", &error);
      if (kernel_) linux_ = std::make_unique<platform::linux_backend::LinuxServices>(kernel_.get());
    }
    EXPECT_TRUE(bench_ || kernel_) << error;
    return bench_ || kernel_;
  }

  std::string path_;
  std::unique_ptr<platform::bench::BenchServices> bench_;
  std::unique_ptr<FakeKernel> kernel_;
  std::unique_ptr<platform::linux_backend::LinuxServices> linux_;
};

}  // namespace zarvex::test
