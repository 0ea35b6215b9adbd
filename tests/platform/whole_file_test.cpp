// The bounded whole-file read that every settings, bench, flash, string and extension file
// goes through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/os/whole_file.h"
#include "support/scratch_dir.h"

namespace zarvex::platform {
namespace {

using Outcome = WholeFile::Outcome;

// A sparse file of `size` bytes that starts with `head`: large on paper, cheap on disk.
std::string SparseFile(const testing::ScratchDir& dir, const std::string& name, const std::string& head, uint64_t size) {
  const std::string path = dir.Write(name, head);
  // resize_file extends the file with zero bytes after head, so a read that succeeds returns the
  // full size.
  std::filesystem::resize_file(path, size);
  return path;
}

// The limit is inclusive: 4096 bytes under a limit of 4096 are read, 4097 are refused; the reason
// gives the limit in bytes, or as 16 MiB for kWholeFileLimit.
TEST(WholeFile, ReadsARegularFileUpToTheLimitAndRefusesEverythingElseBeforeReading) {
  testing::ScratchDir dir;
  const std::string fifo = dir.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it must not wait
  struct Case {
    std::string path;
    uint64_t limit;
    Outcome outcome;
    std::string reason;
  } cases[] = {
      {dir.Write("small.json", "{}"), kWholeFileLimit, Outcome::kRead, ""},
      {dir.Write("empty", ""), kWholeFileLimit, Outcome::kRead, ""},
      {SparseFile(dir, "at-limit", "x", 4096), 4096, Outcome::kRead, ""},
      {SparseFile(dir, "over-limit", "x", 4097), 4096, Outcome::kTooLarge, "larger than 4096 bytes"},
      {SparseFile(dir, "huge.json", "{", kWholeFileLimit + 1), kWholeFileLimit, Outcome::kTooLarge, "larger than 16 MiB"},
      {"/dev/zero", kWholeFileLimit, Outcome::kNotRegular, "not a regular file"},
      {"/dev/null", kWholeFileLimit, Outcome::kNotRegular, "not a regular file"},
      {fifo, kWholeFileLimit, Outcome::kNotRegular, "not a regular file"},
      {dir.path().string(), kWholeFileLimit, Outcome::kNotRegular, "Is a directory"},
      {dir.File("absent"), kWholeFileLimit, Outcome::kMissing, "No such file or directory"},
  };
  // A read gives the bytes and an empty reason; every refusal gives no bytes and one fixed reason
  // text.
  for (const Case& c : cases) {
    const WholeFile f = ReadWholeFile(c.path, c.limit);
    EXPECT_EQ(f.outcome, c.outcome) << c.path;
    if (c.outcome == Outcome::kRead) {
      EXPECT_TRUE(f.reason.empty()) << c.path;
      EXPECT_EQ(f.bytes.size(), std::filesystem::file_size(c.path)) << c.path;
    } else {
      EXPECT_EQ(f.reason, c.reason) << c.path;
      EXPECT_TRUE(f.bytes.empty()) << c.path;
    }
  }
  // Without a limit argument the default applies; a missing file also carries errno ENOENT in
  // errorNumber.
  EXPECT_EQ(ReadWholeFile(dir.File("small.json")).bytes, "{}");
  EXPECT_EQ(ReadWholeFile(dir.File("absent")).errorNumber, ENOENT);
}

}  // namespace
}  // namespace zarvex::platform
