// The debugger output: standard error when ZARVEX_DEBUG is set, nowhere otherwise.
#pragma once
#include <functional>
#include <string>

namespace zarvex::platform {

void OutputDebugString(const char* text);
// Tests capture the debugger output; an empty function restores the default.
void SetDebugOutputSink(std::function<void(const std::string&)> sink);

}  // namespace zarvex::platform
