/*
 * Classifies a code-bank image by its two-letter markers into a letter type, derives the code
 * offset from that type, and finds the custom sector relative to the code. The byte-pointer
 * overloads only reject null pointers and wrap the bytes in an ImageView, so every read goes
 * through the view. The custom-sector lookup calls the code-offset lookup, which calls the type
 * lookup, so an unrecognised image fails all three with the type's status.
 */
#include "camera/image/famd_layout.h"

#include "camera/image/classify_image.h"
#include "camera/image/custom_sector.h"

namespace zarvex {

// The marker at kBankMarker is tested first, so an image with "CY" both there and at 0x100 is 'V'
// or 'T', never 'S'.
Status GetFWType_FamD(ImageView bytes, char* letter) {
  if (!letter) return status::kInvalidArg;
  if (bytes.Matches(famd::kBankMarker, "CY")) {
    *letter = bytes.At(famd::kBankTypeByte) != 0 ? 'V' : 'T';
  } else if (bytes.Matches(0x100, "DZ")) {
    *letter = 'U';
  } else if (bytes.Matches(0x100, "CY")) {
    *letter = 'S';
  } else {
    *letter = 'W';
    return status::kInvalidArg;
  }
  return status::kOk;
}

Status GetFWCodeOffset_FamD(const uint8_t* image, size_t length, uint32_t* offset) {
  if (!image || !offset) return status::kInvalidArg;
  return GetFWCodeOffset_FamD(ImageView{image, length}, offset);
}

Status GetFWCodeOffset_FamD(ImageView image, uint32_t* offset) {
  if (!offset) return status::kInvalidArg;
  char letter = 0;
  if (Status s = GetFWType_FamD(image, &letter); s != status::kOk) return s;
  *offset = letter == 'V' ? famd::kUpperBank : 0;
  return status::kOk;
}

Status GetFWCustomSector_FamD(const uint8_t* image, size_t length, uint32_t* position) {
  if (!image || !position) return status::kInvalidArg;
  return GetFWCustomSector_FamD(ImageView{image, length}, position);
}

Status GetFWCustomSector_FamD(ImageView image, uint32_t* position) {
  if (!position) return status::kInvalidArg;
  const ImageCode code = ClassifyImageHead(image);
  uint32_t codeOffset = 0;
  if (Status s = GetFWCodeOffset_FamD(image, &codeOffset); s != status::kOk) return s;
  // Summed in 64 bits so that, for example, a 'V' image's 0x8000 + 0x2000 = 0xA000 is compared
  // with the size without wrapping.
  const uint64_t sector = uint64_t{codeOffset} + famd::kCustomSectorFromCode;
  if (code == image_code::kFamD && sector <= image.size() &&
      custom_sector::HasMarker(image, static_cast<ImageView::Pos>(sector))) {
    *position = static_cast<uint32_t>(sector);
    return status::kOk;
  }
  *position = 0;
  return status::kNotImplemented;
}

}  // namespace zarvex
