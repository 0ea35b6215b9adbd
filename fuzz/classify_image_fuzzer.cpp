// Classification of arbitrary bytes, and the layout report, which runs every layout lookup
// (family H and D types, code offsets, custom sectors, the prefix attribute record, the string
// sector and indexes) over the classified image.
#include <cstddef>
#include <cstdint>

#include "zarvex/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvex;
  static const uint8_t kEmpty = 0;
  const uint8_t* image = data ? data : &kEmpty;
  const ImageCode code = ClassifyImage(image, size);
  if (code < 'c' || code > 'r') __builtin_trap();
  ImageReport report;
  DescribeImage(image, size, &report);
  return 0;
}
