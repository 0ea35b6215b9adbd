// The identity an image would give a camera: USB vendor and product ID, device release
// (bcdDevice), firmware sub-version and the three descriptor texts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zarvex/status.h"

namespace zarvex {

struct ImageIdentity {
  uint16_t vid;
  uint16_t pid;
  uint16_t bcd;
  uint16_t subVersion;
  char manufacturer[64];
  char product[64];
  char serial[64];
};
static_assert(sizeof(ImageIdentity) == 200);

// Fills *identity (which the caller zeroes) from an image as loaded; the envelope is opened
// first. 0x80070057 for null arguments, the envelope's failure for a damaged envelope,
// kImageTooLarge above kMaxImageSize, 0x80004002 for an empty image or one of no known
// format. A prefix-and-boot-code-only image answers 0 without filling anything. The camera
// handle's method of the same name forwards here.
Status Get_information_BIN(ImageIdentity* identity, const uint8_t* image, size_t length);

}  // namespace zarvex
