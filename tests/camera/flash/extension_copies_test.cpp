// Deciphered extension files: an owner-only folder per camera state, removed with it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "camera/device/camera_kdata.h"
#include "camera/flash/extension_flash.h"
#include "support/flash_ident_support.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;
using testing::FlashDescription;

// Tests GetListAndDecrypt and ExtensionFlashCommandExplore on a fixture program folder that holds
// one sealed extension file and one plain one. Sealed files are deciphered into a folder of their
// own under the temporary directory. That folder has mode 0700 and is owned by the effective user,
// and each copy has mode 0600; plain files are listed where they lie. The folder lasts while any
// ExtensionList holds its paths, and goes when the last one does, while the user's files stay.
// StatOf uses lstat, so a link is reported as a link rather than followed.
struct stat StatOf(const fs::path& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class ExtensionCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hex identifiers here reappear as the bytes 0xC8, 0x40, 0x16 passed to the explore calls.
    dir_.Extension("part.dat", FlashDescription("Sealed 4M", "C8", "40", "16", "400000"));
    // false keeps this file plain, so its listed path is its own place in the program folder.
    dir_.Extension("plain.ini", FlashDescription("Plain 2M", "EF", "40", "15", "200000"), false);
  }
  testing::ProgramDirFixture dir_;
};

TEST_F(ExtensionCopies, LieInAnOwnerOnlyFolderOfEachCameraStateAndGoWithIt) {
  auto first = std::make_unique<camera::kData>();
  auto second = std::make_unique<camera::kData>();
  ASSERT_EQ(GetListAndDecrypt(first->flashId.extensionList), 0);
  ASSERT_EQ(GetListAndDecrypt(second->flashId.extensionList), 0);
  const ExtensionList& list = first->flashId.extensionList;
  ASSERT_EQ(list.size(), 2u);
  const fs::path copy = list[0], folder = copy.parent_path();
  const fs::path otherFolder = fs::path(second->flashId.extensionList.at(0)).parent_path();

  EXPECT_EQ(copy.filename(), "part.dat");
  EXPECT_EQ(folder.parent_path(), dir_.temp_.path()) << "under the temporary directory, in a folder of its own";
  EXPECT_NE(otherFolder, folder);
  const struct stat folderStat = StatOf(folder), copyStat = StatOf(copy);
  EXPECT_TRUE(S_ISDIR(folderStat.st_mode));
  // The 07777 mask keeps the setuid, setgid and sticky bits, so the mode must be exactly 0700.
  EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
  EXPECT_EQ(folderStat.st_uid, ::geteuid());
  EXPECT_TRUE(S_ISREG(copyStat.st_mode));
  EXPECT_EQ(copyStat.st_mode & 07777, 0600u);
  EXPECT_EQ(list[1], dir_.program_.File("extension/plain.ini"));

  // A copy of the list (an engine's) keeps the files as long as it lives.
  const ExtensionList engineCopy = second->flashId.extensionList;
  // engineCopy still holds the paths, so the folder must outlive its camera state.
  second.reset();
  EXPECT_TRUE(fs::exists(otherFolder));
  ExtensionFlashRecord record;
  // Reads the sealed copy through the surviving list copy.
  EXPECT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, &engineCopy), 0);
  EXPECT_STREQ(record.name, "Sealed 4M");

  // The second camera state's files never take the first one's with them.
  EXPECT_TRUE(fs::exists(copy));
  ASSERT_EQ(ExtensionFlashCommandExplore(0xC8, 0x40, 0x16, record, &list), 0);
  first.reset();
  // first held the last list of that folder, so resetting it deletes the folder.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(dir_.program_.File("extension/plain.ini"))) << "plain files are the user's";
}

TEST_F(ExtensionCopies, ALastListGoingRemovesEverythingItMade) {
  {
    ExtensionList list;
    ASSERT_EQ(GetListAndDecrypt(list), 0);
    // The second pass appends two more entries to the same list.
    ASSERT_EQ(GetListAndDecrypt(list), 0);  // a second pass reuses the list's folder
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(fs::path(list[0]).parent_path(), fs::path(list[2]).parent_path());
  }
  // Leaving the scope drops the only list, so nothing it created is left.
  EXPECT_TRUE(fs::is_empty(dir_.temp_.path()));
}

TEST_F(ExtensionCopies, ALinkPlantedInTheTemporaryDirectoryIsNeverUsed) {
  const std::string victim = dir_.program_.Write("victim", "untouched");
  // A link sits at the name the deciphered copy would take.
  fs::create_symlink(victim, dir_.temp_.File("part.dat"));
  ExtensionList list;
  ASSERT_EQ(GetListAndDecrypt(list), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0], dir_.temp_.File("part.dat"));
  EXPECT_TRUE(fs::is_symlink(dir_.temp_.File("part.dat")));
  // The link's target keeps its content, so nothing was written through the link.
  EXPECT_EQ(dir_.program_.Read("victim"), "untouched");
}

TEST_F(ExtensionCopies, WithoutAPrivateFolderASealedFileIsLeftOut) {
  // TMPDIR points at a folder that does not exist.
  setenv("TMPDIR", dir_.temp_.File("no-such-folder").c_str(), 1);
  ExtensionList list;
  ASSERT_EQ(GetListAndDecrypt(list), 0);
  // The call still succeeds and lists only the plain file.
  EXPECT_EQ(list, ExtensionList{dir_.program_.File("extension/plain.ini")});
}

}  // namespace
}  // namespace zarvex
