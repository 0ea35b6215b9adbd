// A bench in a scratch folder, installed as the platform's services while it is open, and the
// ways tests reach its cameras: the sim camera itself (request log, flash) and, through the
// platform interfaces as the host does, a video input's filter and its raw extension unit
// (32-byte node requests on the filter's KsControl). No host library code: the bench's own
// tests use it too. The scratch folders are removed when the rig goes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backends/bench/install.h"
#include "platform/capture.h"
#include "platform/ks_node_request.h"
#include "sim/scratch.h"

namespace zarvex::test {

inline const platform::Guid kFirstXu = platform::Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");
inline const platform::Guid kSecondXu = platform::Guid::FromString("{7D5A1D99-5B32-428B-8CAD-671B8A65F37A}");

// A bench with one camera on port 1 of HCD0's root hub; `camera` is the camera's JSON object.
inline std::string OneCameraBench(const std::string& camera) {
  return R"({"hostControllers": [{"ports": 4, "attached": [{"port": 1, "camera": )" + camera + "}]}]}";
}

// The JSON object of camera "c": a chip preset, its flash object, and further members
// (`extra`, each starting with a comma).
inline std::string CameraJson(const std::string& chip, const std::string& flash = R"({"part": 17})",
                              const std::string& extra = "") {
  return R"({"id": "c", "chip": ")" + chip + R"(", "flash": )" + flash + extra + "}";
}

// The same with the flash object of a table part by type.
inline std::string CameraJson(const std::string& chip, int flashType, const std::string& extra = "") {
  return CameraJson(chip, R"({"part": )" + std::to_string(flashType) + "}", extra);
}

// One camera's extension unit as the host reaches it.
class XuClient {
 public:
  XuClient() = default;
  XuClient(std::shared_ptr<platform::KsControl> control, platform::Guid set, uint32_t node)
      : control_(std::move(control)), set_(set), node_(node) {}

  hr::Status Call(uint32_t selector, uint32_t flags, uint8_t* data, uint32_t length, uint32_t* returned,
                  const platform::Guid* set = nullptr, uint32_t node = UINT32_MAX) {
    const platform::KsNodeRequest::Bytes request =
        platform::KsNodeRequest{.set = set ? *set : set_, .id = selector, .flags = flags,
                                .node = node == UINT32_MAX ? node_ : node}
            .Pack();
    uint32_t ignored = 0;
    return control_->KsProperty(request.data(), platform::kKsNodeRequestSize, data, length,
                                returned ? returned : &ignored);
  }
  hr::Status Set(uint32_t selector, std::vector<uint8_t> data) {
    return Call(selector, platform::kKsPropertySetTopology, data.data(), static_cast<uint32_t>(data.size()), nullptr);
  }
  hr::Status Get(uint32_t selector, std::vector<uint8_t>* data) {
    return Call(selector, platform::kKsPropertyGetTopology, data->data(), static_cast<uint32_t>(data->size()), nullptr);
  }
  // Length query: the device answers "more data" with the length.
  hr::Status Length(uint32_t selector, uint32_t* length) {
    return Call(selector, platform::kKsPropertyGetTopology, nullptr, 0, length);
  }
  hr::Status Set32(uint32_t selector, uint32_t v) {
    return Set(selector, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)});
  }
  hr::Status WriteRegister(uint16_t address, uint8_t value) {
    hr::Status s = Set(2, {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
    return s ? s : Set(3, {value});
  }
  uint8_t ReadRegister(uint16_t address) {
    EXPECT_EQ(Set(2, {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)}), 0);
    std::vector<uint8_t> v(1);
    EXPECT_EQ(Get(3, &v), 0);
    return v[0];
  }
  // The instruction set of a command class, as the host uploads it before flash work.
  void UploadCommands(const std::vector<uint8_t>& set13) {
    for (uint8_t i = 1; i <= 12; ++i) {
      ASSERT_EQ(Set(7, {i}), 0);
      ASSERT_EQ(Set(8, {set13[i - 1]}), 0);
    }
    ASSERT_EQ(Set(16, {set13[12]}), 0);
  }

 private:
  std::shared_ptr<platform::KsControl> control_;
  platform::Guid set_;
  uint32_t node_ = 0;
};

inline const std::vector<uint8_t> kClass0Commands = {0x03, 0x0B, 0x05, 0x06, 0x04, 0x20, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};
inline const std::vector<uint8_t> kClass2Commands = {0x03, 0x0B, 0x05, 0x06, 0x04, 0xD7, 0xD8, 0xC7, 0x02, 0xFF, 0xFF, 0x01, 0x00};

// A listed video input's filter with its kernel-streaming control and topology.
struct FilterParts {
  std::shared_ptr<platform::CaptureFilter> filter;
  std::shared_ptr<platform::KsControl> control;
  std::shared_ptr<platform::KsTopology> topology;
};

class BenchRig {
 public:
  BenchRig() = default;
  ~BenchRig() { CloseBench(); }
  BenchRig(const BenchRig&) = delete;
  BenchRig& operator=(const BenchRig&) = delete;

  // Writes the bench to a new scratch folder and installs it (the previous bench goes first).
  void OpenBench(const std::string& json) {
    WriteBench(json);
    if (!path_.empty()) Reopen();
  }
  // Writes the bench to a new scratch folder without opening it; its path.
  const std::string& WriteBench(const std::string& json) {
    CloseBench();
    std::string error;
    path_ = sim::WriteBenchToScratch(json, &error);
    EXPECT_FALSE(path_.empty()) << error;
    return path_;
  }
  // A scratch copy of a bench checked into data/benches/ (and its flash files).
  void OpenPreset(const std::string& name) {
    CloseBench();
    std::string error;
    path_ = sim::CopyBenchToScratch(PresetPath(name), &error);
    ASSERT_FALSE(path_.empty()) << error;
    Reopen();
  }
  static std::string PresetPath(const std::string& name) {
    const char* source = std::getenv("ZARVEX_SOURCE_DIR");
    const std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path() / "../..";
    return (root / "data/benches" / (name + ".json")).string();
  }
  // Uninstalls the bench (its flash is written back) and installs it again from its files.
  void Reopen() {
    owner_.reset();
    std::string error;
    owner_ = platform::bench::Open(path_, &error);
    ASSERT_TRUE(owner_) << error;
  }
  // Uninstalls the bench and leaves its scratch folder for the test to look at.
  void Uninstall() { owner_.reset(); }
  sim::Bench& Bench() { return owner_->Bench(); }
  const std::string& BenchPath() const { return path_; }

  // The sim camera under the bench's lock.
  template <typename F>
  auto WithCamera(F&& f, size_t camera = 0) {
    return Bench().WithCamera(camera, std::forward<F>(f));
  }
  void LogRequests(size_t camera = 0) {
    WithCamera([](sim::SimCamera& c) { c.EnableRequestLog(true); }, camera);
  }
  // The requests logged since the last call.
  std::vector<sim::RequestRecord> TakeRequests(size_t camera = 0) {
    return WithCamera(
        [](sim::SimCamera& c) {
          std::vector<sim::RequestRecord> log = c.RequestLog();
          c.ClearRequestLog();
          return log;
        },
        camera);
  }
  void ClearRequests(size_t camera = 0) { TakeRequests(camera); }
  std::vector<uint8_t> Flash(size_t camera = 0) { return Bench().FlashContents(camera); }
  std::vector<uint8_t> Flash(uint32_t at, size_t n) {
    const std::vector<uint8_t> all = Flash();
    return {all.begin() + at, all.begin() + at + n};
  }
  void SetFlash(uint32_t address, const std::vector<uint8_t>& bytes) {
    WithCamera([&](sim::SimCamera& c) { std::copy(bytes.begin(), bytes.end(), c.Flash().Memory().begin() + address); });
  }

  // The index-th listed video input's filter, as the host binds it.
  FilterParts Filter(size_t index = 0) {
    FilterParts parts;
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    EXPECT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
    if (index >= inputs.size()) return parts;
    EXPECT_EQ(inputs[index]->BindFilter(&parts.filter), 0);
    if (!parts.filter) return parts;
    EXPECT_EQ(parts.filter->QueryKsControl(&parts.control), 0);
    EXPECT_EQ(parts.filter->QueryTopology(&parts.topology), 0);
    return parts;
  }
  // The vendor unit of the index-th listed video input, bound to the node that carries the
  // given GUID (found as the host does: the first device-specific node answering a length).
  XuClient Xu(size_t index = 0, platform::Guid set = kFirstXu) {
    const FilterParts parts = Filter(index);
    if (!parts.topology) return {};
    uint32_t nodes = 0;
    parts.topology->GetNumNodes(&nodes);
    for (uint32_t n = 0; n < nodes; ++n) {
      XuClient c(parts.control, set, n);
      uint32_t length = 0;
      if (c.Length(2, &length) == hr::kMoreData) return c;
    }
    return XuClient(parts.control, set, 0);
  }

  // Uninstalls the bench and removes its scratch folder.
  void CloseBench() {
    owner_.reset();
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ec);
    path_.clear();
  }

 private:
  std::string path_;
  std::unique_ptr<platform::bench::BenchServices> owner_;
};

class BenchTest : public ::testing::Test, public BenchRig {};

}  // namespace zarvex::test
