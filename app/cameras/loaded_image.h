// The image the station would download: the file's bytes followed by 64 KB of 0xFF (quick
// checks may look past the end), and the identity it would give a camera.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zarvex/image.h"

namespace zarvex::app {

inline constexpr size_t kImagePadding = 64 * 1024;

struct LoadedImage {
  std::string path;
  std::vector<uint8_t> buffer;  // the file, then the padding
  size_t length = 0;            // the file's length
  ImageIdentity identity{};
  bool Loaded() const { return !buffer.empty(); }
};

struct ImageLoad {
  int result = 0;       // 0, or 9 when the file cannot be read or classified
  std::string message;  // the log line, in every case
  LoadedImage image;    // empty unless result is 0
};

// Reads the file whole (bounded by the largest image the library accepts) and classifies it.
ImageLoad LoadImage(const std::string& path);

}  // namespace zarvex::app
