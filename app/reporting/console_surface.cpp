/*
 * Writes log text to a stdio stream, turning each CR LF into LF and flushing after every append.
 */
#include "app/reporting/console_surface.h"

namespace zarvex::app {

void ConsoleSurface::AppendLog(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines.push_back(text[i]);
  std::fwrite(lines.data(), 1, lines.size(), out_);
  std::fflush(out_);
}

}  // namespace zarvex::app
