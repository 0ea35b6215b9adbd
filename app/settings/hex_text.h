// The station's reader of hexadecimal setting values.
#pragma once
#include <cstdint>
#include <string>

namespace zarvex::app {

struct HexText {
  uint32_t value = 0;
  uint16_t wildcards = 0;  // bit 4k set when hex digit k (from the right, from 0) was '#'
  size_t digits = 0;       // hex digits taken
};

// Upper-cases the text, skips an optional "0X", and takes hex digits up to the first other
// character; empty or non-hex text reads 0. With `allowWildcards`, '#' counts as a digit read
// as F and is remembered in the mask. Digits beyond 32 bits shift out at the top.
HexText ReadHexText(const std::string& text, bool allowWildcards = false);

}  // namespace zarvex::app
