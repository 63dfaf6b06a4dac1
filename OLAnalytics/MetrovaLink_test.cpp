/*
 * Checks which links MetrovaLink accepts, what it records for them and what the delegate hears.
 * The tests call the public functions, drain the work queue and compare the recorded link events
 * with those built by linkEvent. Install matching through getInstallParams is not exercised here.
 */
#include "OLAnalytics/MetrovaLink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "OLAnalytics/testing/MetrovaLinkTest.h"
#include "platform/foundation/UserActivity.h"

namespace olanalytics {
namespace {

using testing::linkEvent;
using testing::MetrovaLinkTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One expected or received getLinkPath call.
struct LinkPath {
  std::string path;
  nlohmann::json params;
};

// Keeps the calls in order, so a test can check their number as well as their content.
class RecordingLinkDelegate : public MetrovaLinkDelegate {
 public:
  void getLinkPath(const std::string& path, const nlohmann::json& params) override { calls.push_back({path, params}); }
  std::vector<LinkPath> calls;
};

// The table separates three results that do not always go together: handled, recorded and
// delivered. A scene of "share" or a missing link id is handled and delivered but records nothing;
// a link that is refused does none of the three.
TEST_F(MetrovaLinkTest, LinksOfTheServiceAreRecordedAndHandedToTheDelegate) {
  startSession();
  struct Case {
    std::string name;
    std::string url;
    bool handled;
    std::vector<nlohmann::json> events;
    std::optional<LinkPath> delegateCall;
  };
  const std::string domainLink = "https://go." + hosts_.deepLinkDomain;
  const std::string full = domainLink + "/p/q?_linkid_=L1&ol_from_appkey=AK&_bizType_=shop";
  // Here "open" is the host and "/now" the path. The host is not the service's, so the link is
  // accepted through "_sdk_" alone.
  const std::string mark = "brenvik://open/now?_sdk_=ostrel&_linkid_=L2";
  // Covers four decoding rules at once: B replaces A, the invalid "%zz" stays as written,
  // "%E4%B8%AD" becomes one character of three bytes, and "flag" without '=' becomes "".
  const std::string repeated = domainLink + "/r?_linkid_=A&_linkid_=B&v=%zz&w=%E4%B8%AD&flag";
  // Written out instead of built from hosts_, to have capitals in the host. It matches only while
  // the domain in hosts_ is part of this host once both are in lower case.
  const std::string upper = "https://GO.OLINK.BRENVIK.TEST/?_linkid_=L5";
  // With neither host nor path, the delegate is still expected to get "/".
  const std::string hostless = "brenvik://?_sdk_=ostrel&_linkid_=L6";
  const std::vector<Case> cases = {
      {"a link of the domain",
       full,
       true,
       {linkEvent("L1", full, "wakeup", "AK", "shop")},
       LinkPath{"/p/q", {{"_linkid_", "L1"}, {"ol_from_appkey", "AK"}, {"_bizType_", "shop"}}}},
      {"the client's mark on any host",
       mark,
       true,
       {linkEvent("L2", mark, "wakeup")},
       LinkPath{"/now", {{"_sdk_", "ostrel"}, {"_linkid_", "L2"}}}},
      {"a scene other than wakeup",
       domainLink + "/s?_linkid_=L3&_scene_=share",
       true,
       {},
       LinkPath{"/s", {{"_linkid_", "L3"}, {"_scene_", "share"}}}},
      {"no link id", domainLink + "/t?x=1", true, {}, LinkPath{"/t", {{"x", "1"}}}},
      {"repeated items, a bad escape and an item without a value",
       repeated,
       true,
       {linkEvent("B", repeated, "wakeup")},
       LinkPath{"/r", {{"_linkid_", "B"}, {"v", "%zz"}, {"w", "中"}, {"flag", ""}}}},
      {"a host in capitals", upper, true, {linkEvent("L5", upper, "wakeup")}, LinkPath{"/", {{"_linkid_", "L5"}}}},
      {"no host but the mark",
       hostless,
       true,
       {linkEvent("L6", hostless, "wakeup")},
       LinkPath{"/", {{"_sdk_", "ostrel"}, {"_linkid_", "L6"}}}},
      {"another host", "https://other.brenvik.test/p?_linkid_=L4", false, {}, {}},
      {"another mark", "https://other.brenvik.test/p?_sdk_=other&_linkid_=L4", false, {}, {}},
      {"no host and no mark", "brenvik://?_linkid_=L7", false, {}, {}},
      {"an empty text", "", false, {}, {}},
      {"a text that is no URL", "go.olink.brenvik.test/p?_linkid_=L8", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new delegate for each case, so calls from an earlier link cannot be counted again.
    auto delegate = std::make_shared<RecordingLinkDelegate>();
    EXPECT_EQ(MetrovaLink::handleLinkURL(c.url, delegate), c.handled);
    // Events reach the engine on the work queue; without the drain they might not be there yet
    // when compared.
    drain();
    EXPECT_EQ(takeLinkEvents(), c.events);
    // Must be an ASSERT: the checks below read calls[0], which does not exist when the delegate
    // was not called.
    ASSERT_EQ(delegate->calls.size(), c.delegateCall ? 1u : 0u);
    if (c.delegateCall) {
      EXPECT_EQ(delegate->calls[0].path, c.delegateCall->path);
      EXPECT_EQ(delegate->calls[0].params, c.delegateCall->params);
    }
  }
}

TEST_F(MetrovaLinkTest, AUniversalLinkIsItsWebPage) {
  startSession();
  const std::string link = "https://go." + hosts_.deepLinkDomain + "/u?_linkid_=U1";
  // The null delegate shows that a link is handled and recorded with nobody listening.
  EXPECT_TRUE(MetrovaLink::handleUniversalLink(foundation::UserActivity(foundation::kUserActivityTypeBrowsingWeb, link),
                                               nullptr));
  // An activity without a web page is refused, and the single expected event below shows that it
  // records nothing either.
  EXPECT_FALSE(MetrovaLink::handleUniversalLink(foundation::UserActivity("com.brenvik.edit"), nullptr));
  drain();
  EXPECT_THAT(takeLinkEvents(), ElementsAre(linkEvent("U1", link, "wakeup")));
}

// Each of the first three calls leaves one argument empty or blank and is dropped; a single space
// counts as blank.
TEST_F(MetrovaLinkTest, AnEventNeedsAnIdALinkAndAScene) {
  startSession();
  MetrovaLink::onReceiveOLLinkID("", "brenvik://x?a=1", "wakeup");
  MetrovaLink::onReceiveOLLinkID("L", " ", "wakeup");
  MetrovaLink::onReceiveOLLinkID("L", "brenvik://x?a=1", "");
  // The URL only has to be non-blank, not well formed. It offers no query items, so the expected
  // event names neither an app key nor a business type.
  MetrovaLink::onReceiveOLLinkID("L", "not a link", "install");
  drain();
  EXPECT_THAT(takeLinkEvents(), ElementsAre(linkEvent("L", "not a link", "install")));
}

}  // namespace
}  // namespace olanalytics
