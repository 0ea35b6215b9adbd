// The operator's Shift+Ctrl override. The Qt application installs a provider; elsewhere
// the keys read as up.
#pragma once
#include <functional>

namespace zarvex::platform {

bool IsShiftCtrlDown();
void SetKeyStateProvider(std::function<bool()> provider);  // empty restores "up"

}  // namespace zarvex::platform
