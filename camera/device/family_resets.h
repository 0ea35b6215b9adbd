// The restarts of the nine families: the soft reset that runs what the flash holds, and the
// reset into the boot ROM before a download. The family's traits choose the procedure.
#pragma once
#include "camera/flash/core_families.h"

namespace zarvex {

Status FamilySoftReset(MyCoreExtBaseCustom& core);
// The reset to ROM; 0x80004001 for the families without one. A write the chip drops off the
// bus for answers 0x8007001F, which the callers take as done.
Status FamilyResetToRom(MyCoreExtBaseCustom& core);

}  // namespace zarvex
