// What tells the nine family engines apart beyond the chip rows: the names they log and the
// method each one reads the flash identification with.
#pragma once
#include "camera/chip/chip_traits.h"
#include "camera/flash/flash_identification.h"

namespace zarvex {

struct FamilyTraits {
  Family family;
  const char* getFlashType;  // "CoreFamF::Get_FlashType", logged on entry and exit
  FlashIdMethod flashIdMethod;
};

const FamilyTraits& TraitsOf(Family family);

}  // namespace zarvex
