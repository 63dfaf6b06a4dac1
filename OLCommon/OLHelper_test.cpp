/*
 * Checks OLHelper by planting its inputs and reading its answers. Tests write records to
 * OLConfigureCache under the literal key names, change the test device's description, or set the
 * builder's level and imprint, for which useBuilder has to be called first. Post times are
 * computed back from the device's clock.
 */
#include "OLCommon/OLHelper.h"

#include <gtest/gtest.h>

#include "OLCommon/OLConfigureCache.h"
#include "OLCommon/testing/LibraryTest.h"
#include "platform/objc/Registry.h"

namespace olcommon {
namespace {

class OLHelperTest : public testing::LibraryTest {
 protected:
  double now() const { return device_->clock().secondsSince1970(); }
};

TEST_F(OLHelperTest, ThePreviousVersionRecordFollowsVersionChanges) {
  const nlohmann::json first = OLHelper::preVersions("1.0");
  EXPECT_EQ(first["$pr_ve"], "0");
  // Equality covers the update time as well, so it must come from the record and not from a new
  // clock reading.
  EXPECT_EQ(OLHelper::preVersions("1.0"), first);
  EXPECT_FALSE(OLHelper::isCheckVersion("1.0"));

  // Planted before the version changes, to show that a noted update time is used in place of the
  // current one.
  OLConfigureCache::setObject({{"2.0", "1700000000.000000"}}, "olaupdateVersion");
  const nlohmann::json second = OLHelper::preVersions("2.0");
  EXPECT_EQ(second, (nlohmann::json{{"$pr_ve", "1.0"}, {"$ud_da", "1700000000.000000"}}));
  EXPECT_EQ(OLConfigureCache::objectWithKey("pellorDevice"),
            (nlohmann::json{{"app_version", "2.0"}, {"$pr_ve", "1.0"}, {"$ud_da", "1700000000.000000"}}));

  // A text where an object belongs counts as no record, so the previous version is "0" and not
  // "2.0".
  OLConfigureCache::setObject("junk", "pellorDevice");
  EXPECT_EQ(OLHelper::preVersions("3.0")["$pr_ve"], "0");
}

TEST_F(OLHelperTest, TheDefenceLevelAsksForQuietTimeSinceTheLastPost) {
  useBuilder();
  struct Case {
    int defcon;
    double secondsSincePost;
    bool passes;
  };
  // The values lie just either side of the limits 14400, 28800 and 86400. 20000 seconds would
  // satisfy level 1 but not level 2, and levels 0 and 7 ask for no wait.
  const Case cases[] = {{2, 20000, false}, {2, 28801, true}, {1, 14399, false}, {1, 14401, true},
                        {3, 86399, false}, {3, 86401, true}, {0, 1, true},        {7, 1, true}};
  for (const Case& c : cases) {
    builder_->defconLevel = c.defcon;
    OLConfigureCache::setObject(now() - c.secondsSincePost, "lastPostInterval");
    EXPECT_EQ(OLHelper::defconPass(), c.passes) << c.defcon << " " << c.secondsSincePost;
  }
  OLConfigureCache::removeObjectForKey("lastPostInterval");
  // Even the level with the longest wait lets a post go when no post time is stored.
  builder_->defconLevel = 3;
  EXPECT_EQ(OLHelper::elapsedTimeFromPost(), -1);
  EXPECT_TRUE(OLHelper::defconPass());
  EXPECT_EQ(OLHelper::elapsedTimeFromLastPost("yesterday"), -1);
  EXPECT_NEAR(OLHelper::elapsedTimeFromLastPost(now() - 5), 5, 1e-3);
}

TEST_F(OLHelperTest, OverseasByImprintSimAndRegion) {
  EXPECT_FALSE(OLHelper::isOverSeas());
  EXPECT_FALSE(OLHelper::checkIsOverseas());
  useBuilder();
  builder_->imprint["country"] = "us";
  EXPECT_TRUE(OLHelper::checkIsOverseas());
  builder_->imprint["country"] = "cn";
  EXPECT_FALSE(OLHelper::checkIsOverseas());

  device::Description abroad = device_->description();
  // Changes a copy, which takes effect only through setDescription. isOverSeas does not consult
  // the imprint, so "cn" above does not matter here.
  abroad.carrier->mobileCountryCode = "310";
  device_->setDescription(abroad);
  EXPECT_TRUE(OLHelper::isOverSeas());
  // With the carrier gone, only the region can decide.
  abroad.carrier.reset();
  abroad.regionCode = "CN";
  device_->setDescription(abroad);
  EXPECT_FALSE(OLHelper::isOverSeas());
}

TEST_F(OLHelperTest, SmallHelpers) {
  EXPECT_EQ(OLHelper::sdkVersionString(), "7.2.5");
  {
    // The class is registered for this block, long enough for the lookup to find it.
    objc::ClassRegistrar game(objc::Class("Gamrix"));
    EXPECT_EQ(OLHelper::sdkVersionString(), "7.2.5+G");
  }
  EXPECT_EQ(OLHelper::arrayToAgStr({"a", "", 3, "b", "c"}), "a!b!c");
  EXPECT_EQ(OLHelper::arrayToAgStr("not an array"), "");
  EXPECT_TRUE(OLHelper::checkU48Character("0abc"));
  // The slash is 0x2F, directly below '0' at 0x30, so it tests the exact boundary.
  EXPECT_FALSE(OLHelper::checkU48Character("a/b"));
  EXPECT_FALSE(OLHelper::checkU48Character(""));
  EXPECT_EQ(OLHelper::pellorEventsPath(), device_->libraryPath() / ".ostrel" / "pellorEvents.plist");
  EXPECT_EQ(OLHelper::getAppState(), 2);
}

}  // namespace
}  // namespace olcommon
