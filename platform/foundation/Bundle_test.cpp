/*
 * Exercises bundles on a temporary directory laid out like an application, together with a
 * temporary device whose language the tests change. The fixture writes the files first and
 * bundle() opens them afterwards, since Info.json is read when a bundle is created. Tables are
 * read later, on the first lookup, which the test of a corrupt table relies on. The tests cover
 * resource lookup, the order in which languages are tried, damaged or absent files, and replacing
 * the main bundle.
 */
#include "platform/foundation/Bundle.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device/testing/TemporaryDevice.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/testing/TemporaryDirectory.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class BundleTest : public ::testing::Test {
 protected:
  BundleTest() {
    write("Info.json", R"({"CFBundleIdentifier": "com.Mirrowan.Brenvik", "CFBundleShortVersionString": "3.2.0"})");
    write("Resources/Rules100.json", "{}");
    write("Resources/BlockRules.zip", "zip");
    write("Resources/zh-Hans.lproj/Localizable.json",
          R"({"过滤器": "过滤器", "设置": "设置", "拦截规则的数量": "%d 条规则"})");
    // The number 3 stands where a text is expected, to show that such an entry is passed over in
    // favour of the Chinese one.
    write("Resources/en.lproj/Localizable.json", R"({"过滤器": "Filter", "设置": 3})");
    write("Resources/en.lproj/Alerts.json", R"({"提示": "Notice"})");
  }

  void write(const fs::path& relative, std::string_view contents) {
    ASSERT_TRUE(createDirectory((app_ / relative).parent_path()));
    ASSERT_TRUE(writeFile(app_ / relative, contents));
  }

  // Works on the live device, so bundles opened earlier see the new language at their next lookup.
  void setLanguage(const std::string& language) {
    device::Description description = device_->description();
    description.languageCode = language;
    device_->setDescription(description);
  }

  // Each call opens a new bundle with an empty table cache.
  std::shared_ptr<Bundle> bundle() const { return Bundle::bundleWithPath(app_.path()); }

  device::testing::TemporaryDevice device_;
  testing::TemporaryDirectory app_;
};

TEST_F(BundleTest, FindsResources) {
  auto app = bundle();
  EXPECT_EQ(app->resourcePath(), app_ / "Resources");
  EXPECT_EQ(app->pathForResource("Rules100", "json"), app_ / "Resources/Rules100.json");
  EXPECT_EQ(app->pathForResource("BlockRules.zip", ""), app_ / "Resources/BlockRules.zip");
  // A directory counts as a resource as well as a file.
  EXPECT_EQ(app->pathForResource("en", "lproj"), app_ / "Resources/en.lproj");
  EXPECT_EQ(app->pathForResource("Missing", "json"), std::nullopt);
  // Info.json does exist at that place, so finding nothing shows that the climb is refused rather
  // than the file missing.
  EXPECT_EQ(app->pathForResource("../Info", "json"), std::nullopt);
  EXPECT_EQ(app->pathForResource("/etc/passwd", ""), std::nullopt);
  EXPECT_EQ(app->pathForResource("", ""), std::nullopt);
}

TEST_F(BundleTest, ResourcesOfABundleWithoutResourcesDirectoryAreAtItsTop) {
  testing::TemporaryDirectory textBundle;
  ASSERT_TRUE(createDirectory(textBundle / "zh-Hans.lproj"));
  ASSERT_TRUE(writeFile(textBundle / "zh-Hans.lproj/Localizable.json", R"({"马上升级": "立即升级"})"));
  auto bundle = Bundle::bundleWithPath(textBundle.path());
  EXPECT_EQ(bundle->resourcePath(), textBundle.path());
  EXPECT_EQ(bundle->localizedString("马上升级"), "立即升级");
  EXPECT_EQ(Bundle::bundleWithPath(textBundle / "missing"), nullptr);
}

TEST_F(BundleTest, LocalizedTextFollowsTheDeviceLanguageThenChineseThenTheKey) {
  struct Case {
    const char* language;
    const char* key;
    const char* table;
    const char* expected;
  };
  // The table name "../en.lproj/Alerts" would reach an existing file that holds "Notice"; getting
  // the key back shows that it is refused. The language "../.." is refused in the same way, but
  // the lookup then still finds the Chinese text. For "fr" there is no table at all.
  const Case cases[] = {
      {"en", "过滤器", "Localizable", "Filter"},
      {"en", "拦截规则的数量", "Localizable", "%d 条规则"},  // only in Chinese
      {"en", "设置", "Localizable", "设置"},                 // not a text in English
      {"en", "提示", "Alerts", "Notice"},
      {"en", "提示", "Localizable", "提示"},
      {"en", "提示", "Missing", "提示"},
      {"en", "提示", "../en.lproj/Alerts", "提示"},
      {"fr", "过滤器", "Localizable", "过滤器"},
      {"zh-Hans", "过滤器", "Localizable", "过滤器"},
      {"zh-Hans", "unknown key", "Localizable", "unknown key"},
      {"../..", "过滤器", "Localizable", "过滤器"},
  };
  // One bundle serves all the cases, so tables cached for one language must not answer for
  // another.
  auto app = bundle();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.key + " " + c.table);
    setLanguage(c.language);
    EXPECT_EQ(app->localizedString(c.key, c.table), c.expected);
  }
}

TEST_F(BundleTest, CorruptTableGivesTheKeyWithALogLine) {
  // Replaces the sound table from the fixture before any bundle has loaded it.
  write("Resources/en.lproj/Localizable.json", "{\"过滤器\": ");
  setLanguage("en");
  ::testing::internal::CaptureStderr();
  // The cut-off English table reads as empty and the lookup goes on to the Chinese one, whose text
  // here equals the key. The log line comes from this call, as the table is loaded on demand.
  EXPECT_EQ(bundle()->localizedString("过滤器"), "过滤器");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("corrupt bundle file"));
}

TEST_F(BundleTest, ReadsItsInfo) {
  auto app = bundle();
  EXPECT_EQ(app->bundleIdentifier(), "com.Mirrowan.Brenvik");
  EXPECT_EQ(app->objectForInfoDictionaryKey("CFBundleShortVersionString"), "3.2.0");
  EXPECT_TRUE(app->objectForInfoDictionaryKey("CFBundleDisplayName").is_null());

  testing::TemporaryDirectory bare;
  // Without an Info.json the description is an empty object, so there is no identifier but also no
  // error.
  EXPECT_EQ(Bundle::bundleWithPath(bare.path())->bundleIdentifier(), std::nullopt);
}

TEST_F(BundleTest, MainBundleCanBeReplacedWithoutInvalidatingReferences) {
  Bundle::setMain(app_.path());
  const Bundle& first = Bundle::main();
  EXPECT_EQ(first.bundlePath(), app_.path());
  testing::TemporaryDirectory other;
  Bundle::setMain(other.path());
  EXPECT_EQ(Bundle::main().bundlePath(), other.path());
  // Looks up a file through the replaced bundle, which must still be alive and still use its own
  // directory.
  EXPECT_EQ(first.pathForResource("Rules100", "json"), app_ / "Resources/Rules100.json");
}

}  // namespace
}  // namespace foundation
