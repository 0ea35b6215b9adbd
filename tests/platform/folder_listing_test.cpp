/*
 * ListFolder returns a folder's entries sorted by name, each with a directory flag and
 * whole-second access, write and creation times; a missing path, or one that names a file, gives
 * an empty list.
 */
#include "platform/os/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace zarvex::platform {
namespace {

TEST(FolderListing, ListsEntriesByNameWithTheirTimes) {
  testing::ScratchDir dir;
  dir.Write("b.txt", "");
  dir.Write("a.txt", "");
  std::filesystem::create_directory(dir.path() / "c");
  // utimensat sets the access time, then the write time; the write time's 999,999,999 ns must be
  // dropped, giving 1,700,000,000, not rounded up.
  timespec times[2] = {{1'600'000'000, 0}, {1'700'000'000, 999'999'999}};  // access, write
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File("b.txt").c_str(), times, 0), 0);

  auto entries = ListFolder(dir.path().string());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "a.txt");
  EXPECT_EQ(entries[1].name, "b.txt");
  EXPECT_EQ(entries[2].name, "c");
  EXPECT_FALSE(entries[1].directory);
  EXPECT_TRUE(entries[2].directory);
  EXPECT_EQ(entries[1].accessTime, 1'600'000'000);
  EXPECT_EQ(entries[1].writeTime, 1'700'000'000) << "whole seconds";
  EXPECT_GT(entries[1].creationTime, 1'700'000'000) << "made now, whatever its other times say";
}

TEST(FolderListing, AMissingFolderListsNothing) {
  testing::ScratchDir dir;
  EXPECT_TRUE(ListFolder(dir.File("missing")).empty());
  EXPECT_TRUE(ListFolder(dir.Write("file", "x")).empty());
}

}  // namespace
}  // namespace zarvex::platform
