// The largest image the library accepts. The biggest flash part the tool knows holds 16 MiB;
// four times that leaves room for envelopes and odd dumps while refusing absurd files before
// anything is allocated or read.
#pragma once
#include <cstddef>

#include "zarvex/status.h"

namespace zarvex {

inline constexpr size_t kMaxImageSize = size_t{64} << 20;

// ERROR_FILE_TOO_LARGE as a status: the image is above kMaxImageSize.
inline constexpr Status kImageTooLarge = hr::Value(0x800700DF);

}  // namespace zarvex
