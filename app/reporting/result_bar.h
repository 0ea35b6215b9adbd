// How the result bar shows the outcome of an operation: its caption and colours, for the
// window to draw and tests to check. Colours are 0xRRGGBB; an empty one means the system's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zarvex::app {

struct ResultBar {
  std::string caption;                       // the code's text
  std::optional<uint32_t> bar;               // the filled part
  std::optional<uint32_t> background;        // the empty part
  std::optional<uint32_t> text;              // the caption over both parts
  bool showPercent = false;                  // the result display switches the percentage off
};

ResultBar ResultBarFor(int code);

}  // namespace zarvex::app
