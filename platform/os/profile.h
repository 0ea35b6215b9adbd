// INI ("profile") files with the semantics of the Windows private-profile functions:
// sections and keys compared without regard to case, the first of duplicate keys wins,
// spaces around names and values trimmed, CR LF or LF line ends.
#pragma once
#include <cstddef>
#include <string>

namespace zarvex::platform {

// Leading optional sign and decimal digits of the value; the default when the file,
// section or key is missing or the value has no leading digit.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);

// Copies the value (or the default) into out, at most capacity - 1 characters plus NUL.
// Returns the number of characters copied. A capacity of 0 copies nothing.
size_t GetPrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& defaultValue, char* out, size_t capacity,
                               const std::string& path);
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// Writes one key in place, keeping every other line of the file as it was; adds the section
// or key when missing; creates the file when needed. Returns false when it cannot be written.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path);

}  // namespace zarvex::platform
