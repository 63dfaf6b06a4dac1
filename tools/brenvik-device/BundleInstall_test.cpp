/*
 * Installs a small bundle twice into a temporary directory, changing the source in between, and
 * checks that the target follows it. The second run depends on the first, which leaves the files
 * to be updated and removed.
 */
#include "tools/brenvik-device/BundleInstall.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryDirectory.h"

namespace brenvik_device {
namespace {
namespace fs = std::filesystem;

class BundleInstallTest : public ::testing::Test {
 protected:
  void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // installBundle() looks at it.
    std::ofstream(path) << text;
  }
  std::string read(const fs::path& path) {
    std::ostringstream text;
    // A missing file reads as empty text.
    text << std::ifstream(path).rdbuf();
    return text.str();
  }

  foundation::testing::TemporaryDirectory root_;
};

TEST_F(BundleInstallTest, CopiesNewAndChangedFilesAndRemovesStaleOnes) {
  const fs::path source = root_ / "build" / "Brenvik.app";
  const fs::path target = root_ / "device" / "Applications" / "Brenvik.app";
  write(source / "Brenvik", "app v1");
  write(source / "PlugIns" / "Siftwell.appex" / "Siftwell.so", "plug-in");
  write(source / "Resources" / "old.json", "[]");
  installBundle(source, target);
  EXPECT_EQ(read(target / "Brenvik"), "app v1");
  EXPECT_EQ(read(target / "PlugIns" / "Siftwell.appex" / "Siftwell.so"), "plug-in");

  // The new text is longer (13 bytes against 6), so the change shows in the size even if both
  // writes get the same time.
  write(source / "Brenvik", "app version 2");
  fs::remove(source / "Resources" / "old.json");
  write(source / "Resources" / "new.json", "[1]");
  installBundle(source, target);
  EXPECT_EQ(read(target / "Brenvik"), "app version 2");
  EXPECT_EQ(read(target / "Resources" / "new.json"), "[1]");
  EXPECT_FALSE(fs::exists(target / "Resources" / "old.json"));
  EXPECT_FALSE(fs::exists(target / "Brenvik.installing"));
}

}  // namespace
}  // namespace brenvik_device
