// What tells the nine family engines apart: their names and the hooks each one plugs into the
// shared procedures. The procedures themselves live once, in MyCoreExtBase and below.
#pragma once
#include "camera/flash/flash_identification.h"

namespace zarvex {

enum class Family { A, B, C, D, E, F, G, H, AF };

struct FamilyTraits {
  Family family;
  const char* className;      // "CoreFamF"
  const char* getFlashType;   // "CoreFamF::Get_FlashType", logged on entry and exit
  FlashIdMethod flashIdMethod;
};

const FamilyTraits& TraitsOf(Family family);

// The dispatch rule: which family serves a chip code. 'i' A, 'j' C, 'l' AF, 'm' B, 'n' D,
// 'o' E, 'p' G, 'q' H; every other code (the generic and older chips, 5301, 5304) F.
Family FamilyForChip(uint8_t chipCode);

}  // namespace zarvex
