// The CPU time this process has used so far (user and system), for the benchmarks' per-MiB
// figures.
#pragma once
#include <sys/resource.h>

namespace zarvex::perf {

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace zarvex::perf
