// The demo bench opens from a scratch copy, holds a camera of every chip family, and leaves
// its template folder untouched.
#include <filesystem>
#include <set>

#include "support/bench_fixture.h"

namespace zarvex::test {
namespace {

using DemoBench = BenchTest;

TEST_F(DemoBench, OpensFromAScratchCopyWithEveryFamily) {
  const std::filesystem::path templates = std::filesystem::path(PresetPath("demo")).parent_path();
  const auto templateFiles = std::distance(std::filesystem::directory_iterator(templates), {});
  OpenPreset("demo");
  std::set<char> families;
  for (size_t i = 0; i < Bench().CameraCount(); ++i) families.insert(Bench().Config(i).chip.family);
  EXPECT_EQ(families, (std::set<char>{'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q'}));
  std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
  ASSERT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
  EXPECT_EQ(inputs.size(), Bench().CameraCount() + 1);
  // Change one flash so the bench has something to write back.
  WithCamera([](sim::SimCamera& c) { c.Flash().EraseRegion(0, 4096); });
  Uninstall();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(BenchPath()).parent_path() / "demo-older-6x.flash"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(templates), {}), templateFiles);
}

}  // namespace
}  // namespace zarvex::test
