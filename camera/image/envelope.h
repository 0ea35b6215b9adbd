// The firmware image envelope, inside the library: the public calls (zarvex/image.h) and the
// tag search they share. Lengths are processed in whole 16-byte blocks; the bytes after a
// partial last block are the buffer's 0xFF fill.
#pragma once
#include <cstddef>

#include "camera/image/image_view.h"
#include "zarvex/image.h"

namespace zarvex {

namespace envelope {
inline constexpr size_t kTagSearchLimit = 256;
}  // namespace envelope

// The first position 0..255 at which the seven bytes "encrypt" stand, or -1.
int FindEnvelopeTag(ImageView bytes);

}  // namespace zarvex
