/*
 * These helpers are shared by the flash commands. FindFittedFlash asks the camera for its part and
 * size, falling back to type 0 and kUnknownFlashSize. ProgressLine draws a labelled bar on
 * standard error, only on a terminal and outside JSON mode. ReadWholeFlash reads through
 * Upload_FW, whose plain-function callback reaches the bar through g_dumpProgress, which is set
 * only for that call.
 */
#include "cli/flash_reading.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/failure_report.h"

namespace zarvex::cli {
namespace {

constexpr uint32_t kMinimumDump = 0x10000;

// The dump reports addresses through a plain function: the line it updates lives here.
ProgressLine* g_dumpProgress = nullptr;
void DumpProgress(uint32_t address) {
  if (g_dumpProgress) g_dumpProgress->Show(address);
}

}  // namespace

FittedFlash FindFittedFlash(camera& cam) {
  FittedFlash flash;
  if (cam.Get_FlashType(&flash.type) != status::kOk) flash.type = 0;
  uint32_t size = 0;
  // A size of 0 counts as unknown even when the call succeeds.
  flash.sizeKnown = cam.Get_FlashSize(flash.type, &size) == status::kOk && size != 0;
  flash.size = flash.sizeKnown ? size : kUnknownFlashSize;
  return flash;
}

ProgressLine::ProgressLine(const Context& context, std::string what, uint64_t total)
    : on_(!context.json && ::isatty(STDERR_FILENO)), what_(std::move(what)), total_(total ? total : 1) {}

ProgressLine::~ProgressLine() {
  if (on_ && shown_ >= 0) std::fprintf(stderr, "\n");
}

void ProgressLine::Show(uint64_t done) {
  if (!on_) return;
  // done is clamped to total_, and total_ is at least 1. For example, 3 of 8 gives 37%.
  const int percent = static_cast<int>(std::min<uint64_t>(done, total_) * 100 / total_);
  if (percent == shown_ && !relabelled_) return;
  shown_ = percent;
  relabelled_ = false;
  // The label width never shrinks, so a shorter new label is padded over a longer old one.
  width_ = std::max(width_, what_.size());
  constexpr int kBarWidth = 30;
  const std::string bar(static_cast<size_t>(percent * kBarWidth / 100), '#');
  std::fprintf(stderr, "\r%-*s [%-*s] %3d%%", static_cast<int>(width_), what_.c_str(), kBarWidth, bar.c_str(), percent);
  std::fflush(stderr);
}

void ProgressLine::Relabel(std::string what) {
  if (what == what_) return;
  what_ = std::move(what);
  relabelled_ = true;
}

bool ReadWholeFlash(camera& cam, Context& context, const FittedFlash& flash, std::vector<uint8_t>* bytes) {
  // The buffer holds at least kMinimumDump bytes, prefilled with 0xFF, and is cut to flash.size
  // after a successful read.
  bytes->assign(std::max(flash.size, kMinimumDump), 0xFF);
  ProgressLine progress(context, "reading flash", flash.size);
  g_dumpProgress = &progress;
  const Status s = cam.Upload_FW(bytes->data(), flash.type, flash.size, &DumpProgress);
  g_dumpProgress = nullptr;
  if (s != status::kOk) {
    ReportFailure(context, "reading the flash", s);
    return false;
  }
  progress.Show(flash.size);
  bytes->resize(flash.size);
  return true;
}

}  // namespace zarvex::cli
