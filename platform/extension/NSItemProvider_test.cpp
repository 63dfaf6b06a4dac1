/*
 * Checks that a provider holds a file's bytes unchanged and that unreadable sources give none.
 */
#include "platform/extension/NSItemProvider.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace extension {
namespace {

TEST(NSItemProviderTest, HoldsTheFileBytesExactly) {
  foundation::testing::TemporaryDirectory dir;
  // The explicit length keeps the zero byte and the 0xff after it; without it the string would
  // stop after 10 bytes.
  const std::string bytes("[{\"a\":1}]\n\0\xff", 12);
  ASSERT_TRUE(foundation::writeFile(dir / "rules.json", bytes));

  std::shared_ptr<NSItemProvider> provider = NSItemProvider::contentsOf(dir / "rules.json");
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->data(), bytes);
}

TEST(NSItemProviderTest, AbsentWhenThereIsNothingToRead) {
  foundation::testing::TemporaryDirectory dir;
  EXPECT_FALSE(NSItemProvider::contentsOf(std::nullopt));
  EXPECT_FALSE(NSItemProvider::contentsOf(dir / "missing.json"));
  // A directory exists but has no contents to read as a file.
  EXPECT_FALSE(NSItemProvider::contentsOf(dir.path()));
}

}  // namespace
}  // namespace extension
