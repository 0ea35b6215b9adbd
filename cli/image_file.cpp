/*
 * Reads image files whole under the library's size limit, reporting any refusal through the
 * context, and hands their bytes to the library as a pointer that is never null, even for an empty
 * file.
 */
#include "cli/image_file.h"

#include "cli/failure_report.h"
#include "cli/input_file.h"
#include "zarvex/image.h"

namespace zarvex::cli {

bool ReadImageFile(Context& context, const std::string& path, std::vector<uint8_t>* bytes) {
  FileProblem problem;
  if (ReadInputFile(path, kMaxImageSize, bytes, &problem)) return true;
  ReportFileProblem(context, problem);
  return false;
}

const uint8_t* BytesOf(const std::vector<uint8_t>& file) {
  static constexpr uint8_t kNoBytes = 0;
  return file.empty() ? &kNoBytes : file.data();
}

}  // namespace zarvex::cli
