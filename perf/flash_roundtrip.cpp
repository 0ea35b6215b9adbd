// Writes 1 MiB into a bench camera's flash with core::BasicDownloadSF and reads it back with
// core::BasicUploadSF (4096-byte transfer blocks), then prints one line:
//   flash-roundtrip: <MiB per CPU-second> MiB/cpu-s, <requests> requests, minimum <n>, modelled <s> s
// CPU time is user + system time of the whole process from its start to the end of the
// round trip; requests are counted by the bench; the
// minimum is what the two procedures must send. Heap allocations made during the round trip
// (host and bench together) go to standard error.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "camera/chip/core.h"
#include "camera/link/ext_node.h"
#include "backends/bench/install.h"
#include "platform/os/clock.h"
#include "perf/bench_vendor_unit.h"
#include "perf/process_cpu.h"
#include "perf/scratch_bench.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

int Fail(const std::string& what) {
  std::fprintf(stderr, "flash-roundtrip: %s\n", what.c_str());
  return 1;
}

}  // namespace

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int main() {
  using namespace zarvex;
  constexpr uint32_t kSize = 1u << 20;
  constexpr uint32_t kBlock = 4096;
  constexpr uint8_t kFlashType = 30;  // a 1 MiB part of command-set class 0

  static platform::VirtualClock clock;
  platform::SetClock(&clock);
  const perf::ScratchBench scratch(R"({"hostControllers": [{"attached": [{"port": 1, "camera": )"
                                   R"({"id": "perf", "chip": "5306", "flash": {"part": 30}}}]}]})");
  if (scratch.Path().empty()) return Fail(scratch.Error());
  std::string error;
  auto bench = platform::bench::Open(scratch.Path(), &error);
  if (!bench) return Fail(error);

  const std::unique_ptr<ExtDevice> device = perf::BindFirstVendorUnit('m');
  if (!device) return Fail("the bench camera cannot be opened");
  core context;
  context.Device().pExt = device.get();

  std::vector<uint8_t> image(kSize), back(kSize);
  for (uint32_t i = 0; i < kSize; ++i) image[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);

  sim::Bench& b = bench->Bench();
  const uint64_t requestsBefore = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  const double modelledBefore = b.ModelledSeconds();
  const uint64_t allocationsBefore = g_allocations.load();

  if (Status s = context.BasicDownloadSF(image, kFlashType, 0, kSize, nullptr, nullptr, nullptr))
    return Fail("download failed with " + std::to_string(static_cast<uint32_t>(s)));
  if (Status s = context.BasicUploadSF(back, kFlashType, 0, kSize, nullptr))
    return Fail("upload failed with " + std::to_string(static_cast<uint32_t>(s)));

  const uint64_t allocations = g_allocations.load() - allocationsBefore;
  const uint64_t requestsAfter = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  const uint64_t requests = requestsAfter - requestsBefore;
  const double modelled = b.ModelledSeconds() - modelledBefore;
  if (back != image) return Fail("the flash read back differs from the image");

  // Command upload: 12 index/value pairs, the program mode and a length query. The download
  // adds the ISP switch, its two length queries, one erase per sector, one address set-up and
  // one request per block; the dump its length query, one address set-up and one per block.
  constexpr uint64_t kUpload = 12 * 2 + 1 + 1;
  constexpr uint64_t kBlocks = kSize / kBlock, kSectors = kSize / 4096;
  constexpr uint64_t kMinimum = (kUpload + 1 + 2 + kSectors + 1 + kBlocks) + (kUpload + 1 + 1 + kBlocks);

  // The process's CPU time from its start up to the verified round trip; tearing the bench
  // down afterwards (writing its flash file back) is not part of the round trip.
  const double cpu = perf::CpuSeconds();
  bench.reset();
  std::fprintf(stderr, "heap allocations during the round trip (host and bench): %llu\n",
               static_cast<unsigned long long>(allocations));
  std::printf("flash-roundtrip: %.1f MiB/cpu-s, %llu requests, minimum %llu, modelled %.3f s\n",
              (kSize / 1048576.0) / cpu, static_cast<unsigned long long>(requests),
              static_cast<unsigned long long>(kMinimum), modelled);
  return requests == kMinimum ? 0 : 1;
}
