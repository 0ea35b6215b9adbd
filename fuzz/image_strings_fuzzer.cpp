// The descriptor-string readers on arbitrary bytes, writing into an output exactly as large as
// the capacity given (the first input byte picks it), so an overrun is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zarvex/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvex;
  if (size == 0) return 0;
  const size_t capacity = data[0] % 40;
  const uint8_t* image = data + 1;
  const size_t length = size - 1;
  auto text = std::make_unique<char[]>(capacity == 0 ? 1 : capacity);
  for (auto read : {&GetFWManufacturerString, &GetFWProductString, &GetFWSerialNumberString}) {
    if (read(image, length, text.get(), capacity) == status::kOk && capacity > 0 &&
        strnlen(text.get(), capacity) >= capacity) {
      __builtin_trap();
    }
  }
  return 0;
}
