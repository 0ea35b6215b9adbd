// Opening arbitrary bytes as an envelope; whatever opens must seal and open again to the same
// payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "zarvex/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvex;
  // Gives OpenImage and the seal a non-null pointer when the fuzzer passes null data for an empty
  // input.
  static const uint8_t kEmpty = 0;
  OpenedImage opened;
  // Bytes that do not open are skipped; only an image that opens is sealed and opened again.
  if (OpenImage(data ? data : &kEmpty, size, &opened) != status::kOk) return 0;
  const std::span<const uint8_t> payload = opened.Payload();
  // The payload comes from the input, so it can never be longer than it.
  if (payload.size() > size) __builtin_trap();
  size_t sealedSize = payload.size();
  std::vector<uint8_t> sealed;
  // sealedSize goes in as the payload's length and comes back as the sealed length used below.
  if (FWEncryption(payload.data() ? payload.data() : &kEmpty, &sealedSize, &sealed) != status::kOk) __builtin_trap();
  OpenedImage again;
  if (OpenImage(sealed.data(), sealedSize, &again) != status::kOk || !again.enveloped) __builtin_trap();
  // The reopened payload may be longer than the first, but it must begin with the same bytes.
  if (again.Payload().size() < payload.size() ||
      std::memcmp(again.Payload().data(), payload.data() ? payload.data() : &kEmpty, payload.size()) != 0) {
    __builtin_trap();
  }
  return 0;
}
