// Fetching the offered package into the temporary folder. It appears under its own name only
// when its SHA-256 is the one the server gave: the bytes go to a fresh file beside it and are
// renamed once checked, so a half or altered package never lies where the operator looks.
#pragma once
#include <string>

namespace zarvex::updater {

// At most this many bytes are fetched.
inline constexpr uint64_t kPackageLimit = 2ull * 1024 * 1024 * 1024;

// The package's file name: the last part of the address's path when it is a plain file name,
// else "zarvex-<version>.package".
std::string PackageFileName(const std::string& url, const std::string& version);

// The package's path in `folder` (with a trailing '/'), or empty with the reason in *error; a
// failed or mismatching download leaves nothing behind.
std::string DownloadPackage(const std::string& url, const std::string& sha256, const std::string& folder,
                            const std::string& name, std::string* error);

}  // namespace zarvex::updater
