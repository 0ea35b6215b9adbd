/*
 * Checks two helpers of the updater against tables of cases. One is the version comparison. The
 * other picks the name that a downloaded package gets from its address. Each case states the
 * expected result, and a failure prints the inputs of that case.
 */
#include "updater/version_order.h"

#include <gtest/gtest.h>

#include "updater/package_download.h"

namespace zarvex::updater {
namespace {

TEST(VersionOrderTest, PartsCompareAsNumbers) {
  struct Case {
    const char *a, *b;
    std::optional<int> order;
  };
  // Here 1 means a is newer, -1 means older, 0 means equal, and nullopt means a malformed input.
  // Parts compare as numbers, so "0.10.0" is newer than "0.9.0". Leading zeros and missing
  // trailing parts make no difference, and a 21-digit part still compares.
  for (const Case& c : {Case{"0.10.0", "0.9.0", 1}, Case{"1.2", "1.2.0", 0}, Case{"01.2", "1.2", 0},
                        Case{"1.2.3", "1.3", -1}, Case{"123456789012345678901.0", "9.0", 1}, Case{"3", "3.0.0.1", -1},
                        Case{"1..2", "1.2", std::nullopt}, Case{"1.a", "1", std::nullopt}, Case{"", "1", std::nullopt},
                        Case{"-1", "1", std::nullopt}, Case{"1.2 ", "1.2", std::nullopt}}) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
  }
}

TEST(PackageNameTest, OnlyAPlainFileNameFromTheAddressIsUsed) {
  struct Case {
    const char *url, *name;
  };
  // The query is dropped from the address. An address whose last part is "..", empty or
  // percent-encoded falls back to the name zarvex-<version>.package.
  for (const Case& c : {Case{"https://h/dl/zarvex-0.2.tar.xz?token=1", "zarvex-0.2.tar.xz"},
                        Case{"https://h/dl/..", "zarvex-0.2.package"}, Case{"https://h/", "zarvex-0.2.package"},
                        Case{"https://h", "zarvex-0.2.package"}, Case{"https://h/a/%2e%2e%2fx", "zarvex-0.2.package"}}) {
    EXPECT_EQ(PackageFileName(c.url, "0.2"), c.name) << c.url;
  }
}

}  // namespace
}  // namespace zarvex::updater
