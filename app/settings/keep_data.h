// The flash regions listed in KeepData_1, KeepData_2, ... sections: before each download the
// sector holding each start is read, to prove the camera's data there can be read at all.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zarvex::app {

// The start addresses in section order. The list ends at the first section whose "start" is
// missing or empty, or whose "length" is missing or not 0. A start of more than eight hex
// digits reads as 0x10000.
std::vector<uint32_t> ReadKeepDataStarts(const std::string& settingsPath);

}  // namespace zarvex::app
