#include "camera/flash/extension_copies.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/os/paths.h"

namespace zarvex {

std::shared_ptr<ExtensionCopyFolder> ExtensionCopyFolder::Create() {
  // mkdtemp makes the folder itself, owner-only, under a name nobody could have planted.
  std::string pattern = platform::TempDirectory() + "zarvex-extension-XXXXXX";
  if (!::mkdtemp(pattern.data())) return nullptr;
  return std::shared_ptr<ExtensionCopyFolder>(new ExtensionCopyFolder(pattern));
}

ExtensionCopyFolder::~ExtensionCopyFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ExtensionCopyFolder::Write(const std::string& name, const std::vector<uint8_t>& text) const {
  // A fresh owner-only file renamed over the target: a copy is there whole or not at all.
  const std::string target = path_ + "/" + name;
  std::string scratch = target + ".XXXXXX";
  const int fd = ::mkstemp(scratch.data());
  if (fd < 0) return "";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool closed = ::close(fd) == 0;  // closed whether or not the write went through
  const bool written = done == text.size() && closed;
  if (!written || std::rename(scratch.c_str(), target.c_str()) != 0) {
    std::remove(scratch.c_str());
    return "";
  }
  return target;
}

}  // namespace zarvex
