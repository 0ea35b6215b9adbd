// Classification of arbitrary bytes, and the layout lookups that classify first.
#include <cstddef>
#include <cstdint>

#include "camera/image/classify_image.h"
#include "camera/image/famd_layout.h"
#include "camera/image/famh_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvex;
  const ImageCode code = ClassifyImage(data, size);
  if (code < 'c' || code > 'r') __builtin_trap();
  ClassifyImageHead(ImageView{data, size});
  uint8_t type = 0;
  char letter = 0;
  uint32_t value = 0;
  GetFWType_FamH(ImageView{data, size}, &type, size);
  GetFWType_FamD(ImageView{data, size}, &letter);
  GetFWCodeOffset_FamH(ImageView{data, size}, &value);
  GetFWCustomSector_FamH(ImageView{data, size}, &value);
  GetFWCustomSector_FamD(ImageView{data, size}, &value);
  if (data) GetFWPrefixAttrAddr(data, size, &value);
  return 0;
}
