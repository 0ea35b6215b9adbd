#include "cli/output_file.h"

#include <fstream>

namespace zarvex::cli {

bool WriteOutputFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return !out.fail();
}

}  // namespace zarvex::cli
