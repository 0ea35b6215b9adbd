// The identity of arbitrary bytes: never a crash, and texts that stay inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zarvex/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvex;
  static const uint8_t kEmpty = 0;
  ImageIdentity identity{};
  Get_information_BIN(&identity, data ? data : &kEmpty, size);
  for (const char* text : {identity.manufacturer, identity.product, identity.serial}) {
    if (strnlen(text, sizeof identity.manufacturer) > 32) __builtin_trap();
  }
  return 0;
}
