/*
 * Checks where the resource bundles are found and what they hold. The tests of the installed
 * library go through the public accessors, while the fallback test calls the internal lookup
 * directly, because that one takes the framework path as an argument and can be given made-up
 * directories.
 */
#include "Corvilo/Classes/MBunblde.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Corvilo/Classes/internal/ResourceBundle.h"
#include "Corvilo/Classes/testing/CorviloTest.h"
#include "platform/Hollin/Localization.h"
#include "platform/ui/Image.h"

namespace corvilo {
namespace {

namespace fs = std::filesystem;

class MBunbldeTest : public testing::CorviloTest {};

TEST_F(MBunbldeTest, InstalledBundlesSitInTheFrameworkBesideTheLibrary) {
  fs::path framework = MBunblde::frameworkBundlePath();
  EXPECT_EQ(framework.filename(), "Corvilo.framework");
  EXPECT_EQ(framework.parent_path().filename(), "Frameworks");
  EXPECT_EQ(MBunblde::i18n_bundle()->bundlePath(), framework / "Resources" / "Corvilo_i18n.bundle");
  EXPECT_EQ(MBunblde::images_bundle()->bundlePath(), framework / "Resources" / "Corvilo_Images.bundle");
}

// The keys are the Chinese texts themselves, and a key without an entry comes back unchanged.
TEST_F(MBunbldeTest, TextsFollowTheDeviceLanguage) {
  struct Case {
    const char* language;
    const char* expected;
  };
  const Case cases[] = {{"zh-Hans", "马上升级"}, {"en", "Update now"}, {"fr", "马上升级"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    changeDevice([&](device::Description& d) { d.languageCode = c.language; });
    EXPECT_EQ(hollin::__("马上升级", *MBunblde::i18n_bundle()), c.expected);
    EXPECT_EQ(hollin::__("no such key", *MBunblde::i18n_bundle()), "no such key");
  }
}

TEST_F(MBunbldeTest, EveryImageOfTheFrameworkIsInItsImagesBundle) {
  for (const char* name : {"Alert_Update", "Alert_DiscountBg", "Alert_Close", "Alert_FlagBg", "Alert_Mask",
                           "Alert_Notification", "Alert_AlbumCamera", "Alert_ATT"}) {
    // A failed EXPECT lets the loop go on, so one run names all missing images.
    EXPECT_NE(ui::Image::named(name, *MBunblde::images_bundle()), nullptr) << name;
  }
}

// A framework with a Resources directory is searched there, a flat one at its top. A plain file, a
// missing framework and an empty path end at the main bundle.
TEST_F(MBunbldeTest, ABundleThatCannotBeOpenedGivesTheMainBundle) {
  foundation::testing::TemporaryDirectory root;
  fs::path withResources = root / "WithResources.framework";
  fs::create_directories(withResources / "Resources" / "Texts.bundle");
  fs::path flat = root / "Flat.framework";
  fs::create_directories(flat / "Texts.bundle");
  fs::path withFile = root / "WithFile.framework";
  fs::create_directories(withFile / "Resources");
  // This path exists but is no directory, so a mere existence check would wrongly accept it.
  ASSERT_TRUE(foundation::writeFileAtomically(withFile / "Resources" / "Texts.bundle", "not a directory"));

  struct Case {
    const char* name;
    fs::path framework;
    fs::path expected;
  };
  const Case cases[] = {
      {"in the resource directory", withResources, withResources / "Resources" / "Texts.bundle"},
      {"at the top of a framework without one", flat, flat / "Texts.bundle"},
      {"a file, not a bundle", withFile, bundle_.path()},
      {"no such framework", root / "Missing.framework", bundle_.path()},
      {"no framework found", fs::path(), bundle_.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::resourceBundle(c.framework, "Texts.bundle")->bundlePath(), c.expected);
  }
}

}  // namespace
}  // namespace corvilo
