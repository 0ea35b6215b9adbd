// Dumps the 2 MiB flash of a bench camera of a standard family (4096-byte transfer blocks)
// through the camera handle, as the dump command does, then prints one line:
//   flash-dump: <MiB per CPU-second> MiB/cpu-s, <requests> requests, minimum <n>, modelled <s> s
// CPU time is the process's user + system time spent in the dump (host and bench together);
// requests are counted by the bench; the minimum is the fixed set-up (the part's instruction
// set, the transfer-block query, one address) and one request per block. Exits 1 when the dump
// sends more than the minimum or reads something else than the flash holds.

#include <cstdio>
#include <string>
#include <vector>

#include "backends/bench/install.h"
#include "perf/process_cpu.h"
#include "perf/scratch_bench.h"
#include "platform/os/clock.h"
#include "zarvex/camera.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "flash-dump: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main() {
  using namespace zarvex;
  constexpr uint32_t kSize = 2u << 20;
  constexpr uint32_t kBlock = 4096;
  constexpr uint8_t kFlashType = 31;  // GD25Q16C, 2 MiB

  static platform::VirtualClock clock;
  platform::SetClock(&clock);
  const perf::ScratchBench scratch(R"({"hostControllers": [{"attached": [{"port": 1, "camera": )"
                                   R"({"id": "perf", "chip": "5306", "flash": {"part": 31}}}]}]})");
  if (scratch.Path().empty()) return Fail(scratch.Error());
  std::string error;
  auto bench = platform::bench::Open(scratch.Path(), &error);
  if (!bench) return Fail(error);
  sim::Bench& b = bench->Bench();
  std::vector<uint8_t> expected(kSize);
  for (uint32_t i = 0; i < kSize; ++i) expected[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  b.WithCamera(0, [&](sim::SimCamera& c) { c.Flash().Memory() = expected; });

  camera cam;
  if (Status s = cam.VantrelCam_Init_IC('e', 0)) return Fail("the bench camera cannot be opened: " + std::to_string(s));
  std::vector<uint8_t> out(kSize);

  const uint64_t requestsBefore = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  const double modelledBefore = b.ModelledSeconds();
  const double cpuBefore = perf::CpuSeconds();
  if (Status s = cam.Upload_FW(out.data(), kFlashType, kSize, nullptr))
    return Fail("dump failed with " + std::to_string(static_cast<uint32_t>(s)));
  const double cpu = perf::CpuSeconds() - cpuBefore;
  const uint64_t requests = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); }) - requestsBefore;
  const double modelled = b.ModelledSeconds() - modelledBefore;
  if (out != expected) return Fail("the dump differs from the flash");

  // The instruction set: 12 index/value pairs, the program mode and the length query that ends
  // it; then the transfer-block query, one address set-up and one get per block.
  constexpr uint64_t kUpload = 12 * 2 + 1 + 1;
  constexpr uint64_t kMinimum = kUpload + 1 + 1 + kSize / kBlock;
  std::printf("flash-dump: %.1f MiB/cpu-s, %llu requests, minimum %llu, modelled %.3f s\n",
              (kSize / 1048576.0) / (cpu > 0 ? cpu : 1e-9), static_cast<unsigned long long>(requests),
              static_cast<unsigned long long>(kMinimum), modelled);
  cam.Close();
  bench.reset();
  return requests == kMinimum ? 0 : 1;
}
