// The restarts of the nine families: the soft reset that runs what the flash holds (it lives in
// the flash layer, whose download restarts the chip too), and the reset into the boot ROM
// before a download. The family's traits choose the procedure.
#pragma once
#include "camera/flash/core_families.h"
#include "camera/flash/family_soft_reset.h"

namespace zarvex {

// The reset to ROM; 0x80004001 for the families without one. A write the chip drops off the
// bus for answers 0x8007001F, which the callers take as done.
Status FamilyResetToRom(MyCoreExtBaseCustom& core);

}  // namespace zarvex
