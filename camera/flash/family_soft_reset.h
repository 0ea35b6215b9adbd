// The family soft reset: the restart that runs what the flash holds, after a download and for
// camera::Reset. The family's traits choose the procedure.
#pragma once
#include "camera/flash/my_core_ext_base.h"

namespace zarvex {

Status FamilySoftReset(MyCoreExtBase& chip);

}  // namespace zarvex
