// What the flash commands share: the fitted part's type and size, reading the whole flash with
// progress, and the progress line itself (standard error, only on a terminal, never with --json).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "zarvex/camera.h"

namespace zarvex::cli {

// When the size cannot be found the whole flash is taken as 256 KiB.
inline constexpr uint32_t kUnknownFlashSize = 0x40000;

struct FittedFlash {
  uint8_t type = 0;   // 0 when the part is unknown
  uint32_t size = 0;
  bool sizeKnown = false;
};

FittedFlash FindFittedFlash(camera& cam);

// One updating line on standard error while an operation goes, when that is a terminal and the
// run prints no JSON: what it does, a bar and the percentage.
class ProgressLine {
 public:
  ProgressLine(const Context& context, std::string what, uint64_t total);
  ~ProgressLine();
  void Show(uint64_t done);
  // Names what the operation does from now on (its phase); shown at the next Show.
  void Relabel(std::string what);

 private:
  bool on_;
  std::string what_;
  uint64_t total_;
  int shown_ = -1;
  bool relabelled_ = false;
  size_t width_ = 0;  // the longest label so far, so that a shorter one covers it
};

// Reads flash [0, size) into *bytes; reports the failure and answers false when it fails.
bool ReadWholeFlash(camera& cam, Context& context, const FittedFlash& flash, std::vector<uint8_t>* bytes);

}  // namespace zarvex::cli
