/*
 * Writes string tables into two temporary bundles, makes one of them the main bundle, and looks
 * keys up in each on a device set to English. It also fills translated texts through
 * foundation::format, as callers do.
 */
#include "platform/Hollin/Localization.h"

#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace hollin {
namespace {

TEST(Localization, LooksUpTheGivenBundleAndFallsBackToTheKey) {
  device::Description english;
  english.languageCode = "en";
  device::testing::TemporaryDevice device(device::Device::ClockKind::virtualTime, english);
  foundation::testing::TemporaryDirectory app;
  foundation::testing::TemporaryDirectory framework;
  // A fatal assertion returns from the function it stands in, so this lambda must return void, and
  // a failure in it ends the lambda but not the test.
  auto writeTable = [](const foundation::testing::TemporaryDirectory& bundle, const char* language,
                       const char* table) {
    std::filesystem::path directory = bundle.path() / "Resources" / (std::string(language) + ".lproj");
    ASSERT_TRUE(foundation::createDirectory(directory));
    ASSERT_TRUE(foundation::writeFileAtomically(directory / "Localizable.json", table));
  };
  writeTable(app, "en", R"({"激活广告拦截器": "Activate %@", "拦截规则的数量": "%d rules"})");
  writeTable(app, "zh-Hans", R"({"设置": "设置"})");
  writeTable(framework, "en", R"({"新版本来啦~": "A new version is here"})");
  // The default argument of the lookup is evaluated at each call, so the main bundle must be set
  // before the calls that name no bundle.
  foundation::Bundle::setMain(app.path());
  std::shared_ptr<foundation::Bundle> frameworkBundle = foundation::Bundle::bundleWithPath(framework.path());
  ASSERT_TRUE(frameworkBundle);

  EXPECT_EQ(__("新版本来啦~", *frameworkBundle), "A new version is here");
  EXPECT_EQ(__("新版本来啦~"), "新版本来啦~") << "the main bundle lacks the key";
  EXPECT_EQ(__("设置"), "设置");
  // The lookup leaves the placeholder in the text, "Activate %@", and format then puts the
  // argument in its place.
  EXPECT_EQ(foundation::format(__("激活广告拦截器"), {"Brenvik"}), "Activate Brenvik");
  EXPECT_EQ(foundation::format(__("拦截规则的数量"), {1200}), "1200 rules");
}

}  // namespace
}  // namespace hollin
