// Benches of identical cameras for the station's tests: camera i is "Cam i" on port i + 1.
#pragma once
#include <string>

namespace zarvex::app {

inline std::string CamerasBench(int count, const std::string& bcd = "0x0315", const std::string& chip = "5302") {
  std::string attached;
  for (int i = 0; i < count; ++i) {
    if (i) attached += ", ";
    attached += R"({"port": )" + std::to_string(i + 1) + R"(, "camera": {"id": "c)" + std::to_string(i) +
                R"(", "chip": ")" + chip + R"(", "product": "Cam )" + std::to_string(i) + R"(", "bcdDevice": ")" + bcd +
                R"(", "flash": {"part": 17}}})";
  }
  return R"({"hostControllers": [{"ports": 8, "attached": [)" + attached + "]}]}";
}

}  // namespace zarvex::app
