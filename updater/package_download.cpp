/*
 * Streams a package into a uniquely named scratch file beside its final path and hashes the same
 * bytes with SHA-256. The file is renamed into place only when the hex digest equals the offered
 * one. ScratchFile owns the descriptor and unlinks the file on every early return; only Keep,
 * called after a successful rename, stops that. PackageFileName takes the last segment of the
 * address's path when it passes a character check.
 */
#include "updater/package_download.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "updater/http_get.h"

namespace zarvex::updater {
namespace {

// Loops because write may take fewer bytes than given, retries when interrupted, and treats a
// zero-byte write as failure so the loop cannot spin.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Lower-case, two digits per byte, high half first: the same form as the lower-cased sha256 that
// ParseServerAnswer gives.
std::string Hex(const unsigned char* bytes, unsigned size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

// The scratch file: removed unless it was renamed into place.
class ScratchFile {
 public:
  // mkostemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
  // NUL-terminated buffer, and path() then names the file that was created.
  explicit ScratchFile(const std::string& pattern) : path_(pattern.begin(), pattern.end()) {
    path_.push_back('\0');
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    created_ = fd_ >= 0;
  }
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) ::unlink(path_.data());
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const char* path() const { return path_.data(); }
  // Flushes to disk and closes before the rename; the descriptor is marked closed even when either
  // step fails, so the destructor never closes it a second time.
  bool Finish() {
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return synced && closed;
  }
  void Keep() { kept_ = true; }

 private:
  std::vector<char> path_;
  int fd_ = -1;
  bool created_ = false;
  bool kept_ = false;
};

}  // namespace

std::string PackageFileName(const std::string& url, const std::string& version) {
  std::string path = url.substr(0, std::min({url.find('?'), url.find('#'), url.size()}));
  const size_t hostStart = path.find("//");
  const size_t pathStart = path.find('/', hostStart == std::string::npos ? 0 : hostStart + 2);
  std::string name = pathStart == std::string::npos ? "" : path.substr(path.rfind('/') + 1);
  // Names that start with a dot (such as ..), contain other characters or run past 128 characters
  // fall back to the version-based name.
  const bool plain = !name.empty() && name.size() <= 128 && name.front() != '.' &&
                     std::all_of(name.begin(), name.end(), [](unsigned char c) {
                       return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '+';
                     });
  return plain ? name : "zarvex-" + version + ".package";
}

std::string DownloadPackage(const std::string& url, const std::string& sha256, const std::string& folder,
                            const std::string& name, std::string* error) {
  const std::string target = folder + name;
  ScratchFile scratch(target + ".part-XXXXXX");
  if (!scratch.ok()) {
    *error = "cannot create a file beside " + target + ": " + std::strerror(errno);
    return "";
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    *error = "no SHA-256";
    return "";
  }
  TransferBounds bounds;
  bounds.totalSeconds = 60 * 60;
  bounds.maxBytes = kPackageLimit;
  // Each piece is written before it is hashed; a failed write or hash update stops the transfer.
  const bool fetched = HttpGet(url, bounds, [&](const char* data, size_t size) {
    return WriteAll(scratch.fd(), data, size) && EVP_DigestUpdate(digest.get(), data, size) == 1;
  }, error);
  if (!fetched) return "";
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned sumSize = 0;
  if (EVP_DigestFinal_ex(digest.get(), sum, &sumSize) != 1) {
    *error = "no SHA-256";
    return "";
  }
  if (Hex(sum, sumSize) != sha256) {
    *error = url + ": SHA-256 " + Hex(sum, sumSize) + " is not the offered " + sha256;
    return "";
  }
  // rename replaces any file of that name in one step, so target never holds a partial package.
  if (!scratch.Finish() || std::rename(scratch.path(), target.c_str()) != 0) {
    *error = "cannot store " + target + ": " + std::strerror(errno);
    return "";
  }
  scratch.Keep();
  return target;
}

}  // namespace zarvex::updater
