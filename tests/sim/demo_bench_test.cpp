// The demo bench opens from a scratch copy, holds a camera of every chip family, and leaves
// its template folder untouched.
#include <filesystem>
#include <set>

#include "bench_fixture.h"

namespace zarvex::test {
namespace {

TEST(DemoBench, OpensFromAScratchCopyWithEveryFamily) {
  const char* source = std::getenv("ZARVEX_SOURCE_DIR");
  const std::filesystem::path root = source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path() / "../..";
  const std::filesystem::path demo = root / "data/benches/demo.json";
  const auto templateFiles = std::distance(std::filesystem::directory_iterator(demo.parent_path()), {});
  std::string error;
  const std::string copy = sim::CopyBenchToScratch(demo.string(), &error);
  ASSERT_FALSE(copy.empty()) << error;
  {
    auto owner = platform::bench::Open(copy, &error);
    ASSERT_TRUE(owner) << error;
    std::set<char> families;
    for (size_t i = 0; i < owner->Bench().CameraCount(); ++i) families.insert(owner->Bench().Config(i).chip.family);
    EXPECT_EQ(families, (std::set<char>{'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q'}));
    std::vector<std::shared_ptr<platform::VideoInputMoniker>> inputs;
    ASSERT_EQ(platform::GetServices().capture->EnumerateVideoInputs(&inputs), 0);
    EXPECT_EQ(inputs.size(), owner->Bench().CameraCount() + 1);
    // Change one flash so the owner has something to write back.
    owner->Bench().WithCamera(0, [](sim::SimCamera& c) { c.Flash().EraseRegion(0, 4096); });
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(copy).parent_path() / "demo-older-6x.flash"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(demo.parent_path()), {}), templateFiles);
}

}  // namespace
}  // namespace zarvex::test
