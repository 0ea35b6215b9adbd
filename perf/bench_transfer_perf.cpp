// Cost of the bench itself for a 1 MiB download and dump through control 15 in 4096-byte
// blocks, as the host sends them (a KsControl request per block). The host's own cost comes
// on top; together they must stay above 100 MiB per CPU-second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "backends/bench/install.h"
#include "platform/capture.h"
#include "platform/ks_node_request.h"
#include "perf/scratch_bench.h"

namespace {

using namespace zarvex;

struct Rig {
  perf::ScratchBench scratch{
      R"({"hostControllers": [{"attached": [{"port": 1, "camera": {"id": "p", "chip": "5306", "flash": {"part": "GD25Q16C"}}}]}]})"};
  std::unique_ptr<platform::bench::BenchServices> owner;  // goes before its scratch folder
  std::shared_ptr<platform::KsControl> control;
  platform::KsNodeRequest request;

  Rig() {
    std::string error;
    owner = platform::bench::Open(scratch.Path(), &error);
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    platform::GetServices().capture->EnumerateVideoInputs(&inputs);
    std::shared_ptr<platform::CaptureFilter> filter;
    inputs[0]->BindFilter(&filter);
    filter->QueryKsControl(&control);
    request.set = platform::Guid::FromString("{63610682-5070-49AB-B8CC-B3855E8D221D}");
    request.node = 2;  // the vendor unit is node 2 in the default topology
  }
  int32_t Call(uint32_t selector, bool set, uint8_t* data, uint32_t length) {
    request.id = selector;
    request.flags = set ? platform::kKsPropertySetTopology : platform::kKsPropertyGetTopology;
    const platform::KsNodeRequest::Bytes bytes = request.Pack();
    uint32_t returned = 0;
    return control->KsProperty(bytes.data(), platform::kKsNodeRequestSize, data, length, &returned);
  }
  void Address(uint32_t a) {
    uint8_t v[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16), 0};
    Call(14, true, v, 4);
  }
};

void DownloadOneMiB(benchmark::State& state) {
  Rig rig;
  std::vector<uint8_t> block(4096, 0x5A);
  for (auto _ : state) {
    for (uint32_t a = 0; a < (1u << 20); a += 4096) {
      uint8_t v[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16), 0};
      rig.Call(13, true, v, 4);
    }
    rig.Address(0);
    for (uint32_t a = 0; a < (1u << 20); a += 4096) rig.Call(15, true, block.data(), 4096);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) << 20);
}
BENCHMARK(DownloadOneMiB)->Unit(benchmark::kMillisecond);

void DumpOneMiB(benchmark::State& state) {
  Rig rig;
  std::vector<uint8_t> block(4096);
  for (auto _ : state) {
    rig.Address(0);
    for (uint32_t a = 0; a < (1u << 20); a += 4096) rig.Call(15, false, block.data(), 4096);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) << 20);
}
BENCHMARK(DumpOneMiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
