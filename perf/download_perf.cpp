// Downloads a 1 MiB image into the 1 MiB flash of a bench camera of a standard family that needs
// no preparation (a 5309, 4096-byte transfer blocks) through the camera handle, as the download
// command does, then prints one line:
//   download: <MiB per CPU-second> MiB/cpu-s, <requests> requests, minimum <n>, modelled <s> s, floor <f> s
// CPU time is the process's user + system time spent in the download (host and bench together);
// requests are counted by the bench, against the minimum the procedure's steps need; modelled
// is the virtual time the download took (its waits and the bench's device time), against the
// floor: the procedure's prescribed waits plus the modelled transfer, erase and program times.
// Exits 1 when the download fails, sends more than the minimum, or takes more than 1 % above
// the floor.

#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "backends/bench/install.h"
#include "perf/process_cpu.h"
#include "perf/scratch_bench.h"
#include "platform/os/clock.h"
#include "zarvex/camera.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "download: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main() {
  using namespace zarvex;
  constexpr uint32_t kSize = 1u << 20;
  constexpr uint32_t kBlock = 4096;
  constexpr uint32_t kSector = 4096;
  constexpr uint32_t kPage = 256;
  constexpr uint8_t kFlashType = 30;  // W25Q80BW, 1 MiB, command-set class 0

  static platform::VirtualClock clock;
  platform::SetClock(&clock);
  const perf::ScratchBench scratch(R"({"hostControllers": [{"attached": [{"port": 1, "camera": )"
                                   R"({"id": "perf", "chip": "5309", "flash": {"part": 30}}}]}]})");
  if (scratch.Path().empty()) return Fail(scratch.Error());
  std::string error;
  auto bench = platform::bench::Open(scratch.Path(), &error);
  if (!bench) return Fail(error);

  camera cam;
  if (Status s = cam.VantrelCam_Init_IC('e', 0)) return Fail("the bench camera cannot be opened: " + std::to_string(s));

  std::vector<uint8_t> image(kSize);
  for (uint32_t i = 0; i < kSize; ++i) image[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  image[0] = 0x89, image[1] = 0x17;

  sim::Bench& b = bench->Bench();
  const sim::Timing timing;  // the bench file sets no timing of its own
  // One download first, untimed, so that the timed one finds the flash, the bench and the
  // library's buffers in place.
  if (Status s = cam.Download_FW(image.data(), kSize, kFlashType, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr))
    return Fail("the first download failed with " + std::to_string(static_cast<uint32_t>(s)));
  const uint64_t requestsBefore = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); });
  const uint64_t microsBefore = clock.ElapsedMicroseconds();
  const double cpuBefore = perf::CpuSeconds();
  uint8_t state = 0, progress = 0;
  if (Status s = cam.Download_FW(image.data(), kSize, kFlashType, 0, 0, &state, &progress, 0, 0, nullptr, nullptr))
    return Fail("download failed with " + std::to_string(static_cast<uint32_t>(s)));
  const double cpu = perf::CpuSeconds() - cpuBefore;
  const uint64_t requests = b.WithCamera(0, [](sim::SimCamera& c) { return c.TotalRequests(); }) - requestsBefore;
  const double modelled = static_cast<double>(clock.ElapsedMicroseconds() - microsBefore) / 1e6;
  const std::vector<uint8_t> flash = b.FlashContents(0);
  if (!std::equal(flash.begin(), flash.begin() + kSize, image.begin())) return Fail("the flash differs from the image");

  // The download's requests: the write-protection tag (four register reads of two requests);
  // the part's instruction set (12 index/value pairs, the program mode, the length query that
  // ends it), flash access on; in the erase range the flash-access check, the check this
  // family's signature write makes again, the signature (address and 2-byte program) and one
  // erase per sector; the two
  // transfer-block queries; an address and a data transfer per block written and per block read
  // back, the first block written and checked last.
  constexpr uint64_t kSectors = kSize / kSector;
  constexpr uint64_t kBlocks = kSize / kBlock;
  constexpr uint64_t kUpload = 12 * 2 + 1 + 1;
  constexpr uint64_t kWriteProtectTag = 4 * 2;
  constexpr uint64_t kMinimum = kWriteProtectTag + kUpload + 1 + (1 + 1 + 2 + kSectors) + 2 + 2 * kBlocks + 2 * kBlocks;
  // Its waits: 300 ms after flash access, 300 ms before the erase and 50 ms after each sector.
  const double waits = 0.3 + 0.3 + 0.05 * kSectors;
  const double transfers = (kMinimum * timing.requestMicros +
                            2 * kBlocks * (uint64_t{timing.requestMicrosPerKiB} * kBlock / 1024)) / 1e6;
  const double erases = kSectors * timing.sectorEraseMicros / 1e6;
  const double programs = (kSize / kPage + 1) * timing.pageProgramMicros / 1e6;  // and the signature's
  const double floor = waits + transfers + erases + programs;
  std::printf("download: %.1f MiB/cpu-s, %llu requests, minimum %llu, modelled %.3f s, floor %.3f s\n",
              (kSize / 1048576.0) / (cpu > 0 ? cpu : 1e-9), static_cast<unsigned long long>(requests),
              static_cast<unsigned long long>(kMinimum), modelled, floor);
  bench.reset();
  return requests == kMinimum && modelled <= floor * 1.01 ? 0 : 1;
}
