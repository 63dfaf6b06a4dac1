/*
 * Checks the scenario answers, the form and uniqueness of session ids, and the scenario type
 * restored from the cache.
 */
#include "OLAnalytics/Core/MetrovaApp.h"

#include <gtest/gtest.h>

#include "OLAnalytics/testing/AnalyticsTest.h"

namespace olanalytics {
namespace {

class MetrovaAppTest : public testing::AnalyticsTest {};

TEST_F(MetrovaAppTest, ScenarioOneIsTheGameScenario) {
  struct Case {
    std::uint64_t type;
    bool zero, one, two;
  };
  // Type 1 is the one that satisfies both 0 and 1, and type 2 satisfies neither.
  for (const Case& c : {Case{0, true, false, false}, Case{1, true, true, false}, Case{5, false, true, false},
                        Case{2, false, false, false}}) {
    SCOPED_TRACE(c.type);
    MetrovaApp::sharedInstance().setScenarioType(c.type);
    EXPECT_EQ(MetrovaApp::checkScenario(0), c.zero);
    EXPECT_EQ(MetrovaApp::checkScenario(1), c.one);
    EXPECT_EQ(MetrovaApp::checkScenario(2), c.two);
  }
}

TEST_F(MetrovaAppTest, SessionIdsDifferWithinOneInstantAndNeedNoAppKey) {
  const std::string first = MetrovaApp::sessionId();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_NE(MetrovaApp::sessionId(), first) << "the clock has not moved";
  // A missing key only shortens the text that is hashed; the digest keeps its 32 digits.
  library_->configureCache().setAppkey(std::nullopt);
  EXPECT_EQ(MetrovaApp::sessionId().size(), 32u);
}

TEST_F(MetrovaAppTest, TheScenarioTypeComesBackFromTheCache) {
  olcommon::OLConfigureCache::setObject(5, "scenariotype");
  // The cache is read in the constructor, so a new object is needed to pick up the 5.
  relaunch();
  EXPECT_EQ(MetrovaApp::sharedInstance().scenarioType(), 5u);
  EXPECT_TRUE(MetrovaApp::sharedInstance().crashReportEnabled());
}

}  // namespace
}  // namespace olanalytics
