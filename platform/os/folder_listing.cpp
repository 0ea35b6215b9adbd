/*
 * Lists a folder's entries with their types and times through statx, then sorts them by name. An
 * entry whose stat fails, for example one removed during the listing, is left out rather than
 * failing the whole list.
 */
#include "platform/os/folder_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace zarvex::platform {
namespace {

// Fills the times of one entry; false when the entry vanished in between.
bool ReadTimes(const std::string& path, FolderEntry& entry) {
  struct statx sx {};
  // The birth time is requested; stx_mask tells whether the file system supplied it.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  entry.directory = S_ISDIR(sx.stx_mode);
  entry.writeTime = sx.stx_mtime.tv_sec;
  entry.accessTime = sx.stx_atime.tv_sec;
  entry.creationTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
  return true;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // increment(ec) ends the loop on an error instead of throwing, and an open error leaves the list
  // empty.
  for (; !ec && it != end; it.increment(ec)) {
    FolderEntry entry;
    entry.name = it->path().filename().string();
    if (ReadTimes(it->path().string(), entry)) entries.push_back(std::move(entry));
  }
  // Byte-wise name order, independent of the file system's own listing order.
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace zarvex::platform
