/*
 * Drives the page hooks with simulated windows, tab bars and navigation stacks, then reads what
 * the engine recorded. The tests on the fixture start a session, show screens and drain the
 * dispatcher before they look, because the hooks only queue events. Results are read in two
 * places: the pages open in the engine's memory, and the automatic page list stored with a session
 * once it has ended.
 */
#include "OLAnalytics/Components/OLAOCTools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/Components/MetrovaSession.h"
#include "OLAnalytics/Core/AnalyticsEventTypes.h"
#include "OLAnalytics/Core/MetrovaApp.h"
#include "OLAnalytics/Core/OLUaDB.h"
#include "OLAnalytics/testing/AnalyticsTest.h"
#include "OLCommon/OLWorkDispatch.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace olanalytics {

// Screens of an app, as the runtime names them after their C++ types.
class BaseNavigationVC : public ui::NavigationController {
 public:
  using ui::NavigationController::NavigationController;
};

// Counts its own callbacks, so that a test can tell a lost call (0) from a doubled one (2).
class BVHomeViewController : public ui::ViewController {
 public:
  void viewDidAppear(bool) override { ++appearances; }
  void viewDidDisappear(bool) override { ++disappearances; }
  int appearances = 0;
  int disappearances = 0;
};

// Only the name matters here: it begins with an excluded prefix, so the screen must stay
// unreported although it is declared like an app's own.
class OLPADViewController : public ui::ViewController {};

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class OLAOCToolsTest : public testing::AnalyticsTest {
 protected:
  // The core's start: a session, and the hooks in place.
  void start(bool autoPages) {
    // Set before a screen can appear, because a page begin is sent only if the flag is on at that
    // moment.
    MetrovaApp::sharedInstance().setAutoPageEnabled(autoPages);
    MetrovaSession::startAnalyticsWithAppkey(testing::kTestAppKey);
    drain();
  }
  void show(std::shared_ptr<ui::ViewController> root) {
    window_->setRootViewController(std::move(root));
    window_->makeKeyAndVisible();
    // The appearance callbacks have only queued their events by now; the engine must handle them
    // before a test looks.
    drain();
  }
  // The automatic pages open now.
  static std::vector<std::string> openAutoPages() {
    std::vector<std::string> names;
    // Only the names are kept. Tests that expect two pages compare them unordered, so the map's
    // order does not matter.
    for (const auto& [name, start] : engine()->pages().vcDidDic()) names.push_back(name);
    return names;
  }
  // The session's stored automatic pages, once it has ended.
  static nlohmann::json storedAutoPages(const std::string& sid) {
    const StoreRows rows = OLUaDB::sharedInstance().loadSdTable(sid).value();
    // A missing row or a column without text gives null, so the caller's is_array() check fails
    // plainly instead of get or parse throwing. The list is JSON text inside one column, hence the
    // extra parse.
    if (rows.empty() || !rows[0]["autopage"].is_string()) return nullptr;
    return nlohmann::json::parse(rows[0]["autopage"].get<std::string>());
  }

  // A member and not a local of show(), so the window outlives that call and later steps can still
  // switch tabs or present on it.
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
};

TEST(OLAOCToolsNames, ThePlatformsContainersAndAlertsAndTheInAppScreenAreExcludedByPrefix) {
  struct Case {
    const char* name;
    bool reported;
  };
  // The last two rows pin the match to a whole prefix at the start: "MyUIViewController" holds an
  // excluded name further in, and "UIVie" stops short of one.
  const Case cases[] = {
      {"UIViewController", false},
      {"UIViewControllerWrapperView", false},
      {"UINavigationController", false},
      {"UITabBarController", false},
      {"UIAlertController", false},
      {"UIInputWindowController", false},
      {"UIApplicationRotationFollowingController", false},
      {"_UIModalItemsPresentingViewController", false},
      {"_UIAlertShimPresentingViewController", false},
      {"OLPADViewController", false},
      {"BaseNavigationVC", true},
      {"BVHomeViewController", true},
      {"MyUIViewController", true},
      {"UIVie", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OLAOCTools::blackPrefix(c.name).has_value(), c.reported) << c.name;
  }
}

TEST_F(OLAOCToolsTest, AppScreensReportTheirClassNamesWhileThePlatformsOwnAreExcluded) {
  start(true);
  auto home = std::make_shared<BVHomeViewController>();
  auto other = std::make_shared<OLPADViewController>();
  auto tabs = std::make_shared<ui::TabBarController>();
  // Tab 0 wraps home in an app-named navigation class, tab 1 wraps the in-app screen in the
  // platform's own. Showing tab 0 therefore reports two names, container and content.
  tabs->setViewControllers(
      {std::make_shared<BaseNavigationVC>(home), std::make_shared<ui::NavigationController>(other)});
  show(tabs);
  EXPECT_THAT(openAutoPages(), UnorderedElementsAre("BaseNavigationVC", "BVHomeViewController"));
  EXPECT_EQ(home->appearances, 1) << "the screen's own callback runs once";

  // The alert must neither open a page of its own nor end the two below it.
  home->present(std::make_shared<ui::AlertController>("t", "m", ui::AlertControllerStyle::alert), false);
  drain();
  EXPECT_THAT(openAutoPages(), UnorderedElementsAre("BaseNavigationVC", "BVHomeViewController"));
  home->dismiss(false);
  tabs->setSelectedIndex(1);
  drain();
  EXPECT_THAT(openAutoPages(), IsEmpty()) << "the navigation stand-in and the in-app screen report nothing";
  EXPECT_EQ(home->disappearances, 1);
}

TEST_F(OLAOCToolsTest, WithAutomaticPagesOnAScreensVisitReachesTheSessionsAutomaticPageList) {
  start(true);
  // Read while the session runs, since the stored row is looked up by this id after the session
  // has ended.
  const std::string sid = engine()->sessionID();
  auto home = std::make_shared<BVHomeViewController>();
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({home, std::make_shared<ui::ViewController>()});
  show(tabs);
  // These two seconds on the test clock become the 2000 ms expected of the page below.
  advance(2);
  tabs->setSelectedIndex(1);
  // Spelled as std::int64_t because that is the type this event carries; a bare 2000 would be an
  // int.
  olcommon::OLWorkDispatch::sendEvent(std::int64_t{2000}, kTypeTerminate, engine());
  drain();

  const nlohmann::json pages = storedAutoPages(sid);
  ASSERT_TRUE(pages.is_array());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["page_name"], "BVHomeViewController");
  EXPECT_EQ(pages[0]["duration"], 2000);
  EXPECT_EQ(pages[0]["type"], 0);
}

TEST_F(OLAOCToolsTest, WithAutomaticPagesOffNoPageOpensButEveryScreenStillRunsItsOwnCallbacks) {
  start(false);
  auto home = std::make_shared<BVHomeViewController>();
  show(std::make_shared<BaseNavigationVC>(home));
  // An empty list would also result if nothing had been shown; the count of 1 below proves that
  // home did appear.
  EXPECT_THAT(openAutoPages(), IsEmpty());
  EXPECT_EQ(home->appearances, 1);
}

TEST_F(OLAOCToolsTest, ASecondSetupChangesNothing) {
  start(true);  // the first setup
  OLAOCTools::setupHook();
  OLAOCTools::setupHook();
  auto home = std::make_shared<BVHomeViewController>();
  auto tabs = std::make_shared<ui::TabBarController>();
  tabs->setViewControllers({home, std::make_shared<ui::ViewController>()});
  show(tabs);
  EXPECT_THAT(openAutoPages(), ElementsAre("BVHomeViewController")) << "still exchanged, not undone";
  EXPECT_EQ(home->appearances, 1);
  // Switching away covers the disappear hook too: the page closes and the screen's own callback
  // runs once.
  tabs->setSelectedIndex(1);
  drain();
  EXPECT_THAT(openAutoPages(), IsEmpty());
  EXPECT_EQ(home->disappearances, 1);
}

}  // namespace
}  // namespace olanalytics
