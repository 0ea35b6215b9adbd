// Opens a bench written as JSON text in a scratch folder and talks to its cameras through the
// platform interfaces, the way the host does: 32-byte node requests on the filter's KsControl.
#pragma once
#include <gtest/gtest.h>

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

class BenchTest : public ::testing::Test {
 protected:
  // Writes the bench to a scratch folder and installs it.
  void OpenBench(const std::string& json) {
    std::string error;
    path_ = sim::WriteBenchToScratch(json, &error);
    ASSERT_FALSE(path_.empty()) << error;
    Reopen();
  }
  void Reopen() {
    owner_.reset();
    std::string error;
    owner_ = platform::bench::Open(path_, &error);
    ASSERT_TRUE(owner_) << error;
  }
  sim::Bench& Bench() { return owner_->Bench(); }

  // The vendor unit of the index-th listed video input, bound to the node that carries the
  // given GUID (found as the host does: the first device-specific node answering a length).
  XuClient Xu(size_t index = 0, platform::Guid set = kFirstXu) {
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    EXPECT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
    if (index >= inputs.size()) return {};
    std::shared_ptr<platform::CaptureFilter> filter;
    EXPECT_EQ(inputs[index]->BindFilter(&filter), 0);
    std::shared_ptr<platform::KsControl> control;
    std::shared_ptr<platform::KsTopology> topology;
    EXPECT_EQ(filter->QueryKsControl(&control), 0);
    EXPECT_EQ(filter->QueryTopology(&topology), 0);
    uint32_t nodes = 0;
    topology->GetNumNodes(&nodes);
    for (uint32_t n = 0; n < nodes; ++n) {
      XuClient c(control, set, n);
      uint32_t length = 0;
      if (c.Length(2, &length) == hr::kMoreData) return c;
    }
    return XuClient(control, set, 0);
  }

  std::string path_;
  std::unique_ptr<platform::bench::BenchServices> owner_;
};

}  // namespace zarvex::test
