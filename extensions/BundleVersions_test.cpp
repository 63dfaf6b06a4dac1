// The app and each of its extensions carry the build's short version and build version.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/extension/PlugIn.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ExecutablePath.h"

namespace {

TEST(BundleVersionsTest, EveryExtensionCarriesTheAppsShortVersionAndBuildVersion) {
  const std::filesystem::path app = foundation::besideExecutable(BRENVIK_APP_DIR);
  const std::shared_ptr<foundation::Bundle> appBundle = foundation::Bundle::bundleWithPath(app);
  ASSERT_TRUE(appBundle);
  const nlohmann::json shortVersion = appBundle->objectForInfoDictionaryKey("CFBundleShortVersionString");
  const nlohmann::json buildVersion = appBundle->objectForInfoDictionaryKey("CFBundleVersion");
  // The extensions are compared with these values below. Unless they are strings, two equally
  // unusable answers could compare equal and let the test pass.
  ASSERT_TRUE(shortVersion.is_string());
  ASSERT_TRUE(buildVersion.is_string());
  EXPECT_THAT(buildVersion.get<std::string>(), ::testing::MatchesRegex("[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?"));

  const std::vector<extension::PlugIn> plugIns = extension::installedPlugIns(app);
  // The exact count makes a plug-in that was not installed fail the test; the loop alone would
  // pass over it, or over an empty list.
  EXPECT_EQ(plugIns.size(), 7u);
  for (const extension::PlugIn& plugIn : plugIns) {
    SCOPED_TRACE(plugIn.name);
    // The directory that holds the executable is taken as the plug-in's bundle.
    const std::shared_ptr<foundation::Bundle> bundle = foundation::Bundle::bundleWithPath(plugIn.executablePath.parent_path());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), shortVersion);
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), buildVersion);
  }
}

}  // namespace
