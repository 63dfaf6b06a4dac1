/*
 * Drives the prompts from launch to tap on a simulated device whose store lookups are answered by
 * a loopback server. A test first prepares presets, stored defaults or the server's answer, then
 * launches, which runs the setup and the lookup, and then activates the app to give a card the
 * chance to appear. Stored defaults, the launch counter and the device clock carry state from one
 * activation to the next, so the order of these steps decides which card is seen.
 */
#include "Corvilo/Classes/MAlert.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Corvilo/Classes/testing/CorviloTest.h"
#include "Corvilo/Classes/testing/LookupServer.h"
#include "platform/Hollin/Counter.h"
#include "platform/Hollin/Preset.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/network/NetworkSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"

namespace corvilo {
namespace {

using ::testing::ElementsAre;
using nlohmann::json;
using testing::imageName;

constexpr const char* kAppID = "1234567890";
constexpr double kDay = 24 * 3600;

// Calls `finish` as the application's launch method, where the app sets up its services.
class LaunchingApp : public ui::ApplicationDelegate {
 public:
  explicit LaunchingApp(std::function<void()> finish) : finish_(std::move(finish)) {}
  bool didFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&) override {
    finish_();
    return true;
  }

 private:
  std::function<void()> finish_;
};

// An app of version 2.0.0 whose store lookups reach a loopback server.
class MAlertTest : public testing::CorviloTest {
 protected:

  // Launches as the app does (the prompt framework set up in the launch method, before the
  // finished-launching notification) and waits for the store lookup.
  void launch() {
    ui::Application::shared().launch(std::make_shared<LaunchingApp>([this] {
      MAlert::shared()->setup(kAppID);
      showRootScreen();
    }));
    // Lets the lookup's answer and the save it queues finish, so that a test can check the stored
    // release on return.
    runUntilIdle();
  }
  // Leaves the active state and enters it again, because becoming active is what makes the prompts
  // consider a card.
  void activate() {
    ui::Application::shared().resignActive();
    ui::Application::shared().becomeActive();
  }
  // A failed assertion here ends this helper but not the test that called it.
  void setPresets(const json& presets) { ASSERT_TRUE(hollin::JSON::update(presets)); }
  void closeCard() {
    ui::driver::tap("Alert_Close");
    ASSERT_EQ(shownCard(), nullptr);
  }

  std::shared_ptr<foundation::UserDefaults> defaults() const { return foundation::UserDefaults::standard(); }
  double now() const { return device_->clock().secondsSince1970(); }
  // Title, detail and button text in that order. Without a card the list is empty, so a comparison
  // fails instead of reading through a null pointer.
  std::vector<std::string> cardTexts() const {
    auto card = shownCard();
    if (!card) return {};
    return {card->titleLabel()->text(), card->textView()->attributedText()->string(),
            card->knowDetailButton()->currentTitle()};
  }

  // Built from the base class's device, which exists by then because bases are constructed before
  // members.
  testing::LookupServer server_{*device_};
};

// An answer whose first result has no text version leaves all three keys alone. With a version,
// the notes are replaced along with it, missing or unreadable ones by empty text, while a missing
// link keeps the old one.
TEST_F(MAlertTest, LookupAnswersStoreOnlyWhatTheyHold) {
  const std::string full =
      R"({"resultCount":1,"results":[{"version":"9.9","trackViewUrl":"https://s.cn/9","releaseNotes":"新功能"}]})";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<std::string> version;
    std::optional<std::string> link;
    std::optional<std::string> notes;
  };
  // These differ from the values in the answers, so a kept value cannot be mistaken for a newly
  // stored one.
  const std::optional<std::string> kOldVersion = "1.0", kOldLink = "https://s.cn/1", kOldNotes = "旧说明";
  const Case cases[] = {
      {"not JSON", 200, "<html>busy</html>", kOldVersion, kOldLink, kOldNotes},
      {"an error status", 503, full, kOldVersion, kOldLink, kOldNotes},
      {"an empty object", 200, "{}", kOldVersion, kOldLink, kOldNotes},
      {"no results", 200, R"({"resultCount":0})", kOldVersion, kOldLink, kOldNotes},
      {"empty results", 200, R"({"resultCount":0,"results":[]})", kOldVersion, kOldLink, kOldNotes},
      {"results not a list", 200, R"({"results":{"version":"9.9"}})", kOldVersion, kOldLink, kOldNotes},
      {"a result that is no object", 200, R"({"results":["9.9"]})", kOldVersion, kOldLink, kOldNotes},
      {"a version that is no text", 200, R"({"results":[{"version":9.9,"releaseNotes":"x"}]})", kOldVersion,
       kOldLink, kOldNotes},
      {"version only", 200, R"({"results":[{"version":"9.9"}]})", "9.9", kOldLink, ""},
      {"version and link without notes", 200, R"({"results":[{"version":"9.9","trackViewUrl":"https://s.cn/9"}]})",
       "9.9", "https://s.cn/9", ""},
      {"notes that are no text", 200, R"({"results":[{"version":"9.9","releaseNotes":["a"]}]})", "9.9", kOldLink, ""},
      {"all three", 200, full, "9.9", "https://s.cn/9", "新功能"},
      {"only the first result counts", 200,
       R"({"results":[{"version":"9.9","releaseNotes":"新功能"},{"version":"10.0","releaseNotes":"更新"}]})", "9.9",
       kOldLink, "新功能"},
  };
  MAlert::shared()->setup(kAppID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, since the one before may have replaced them.
    defaults()->setString(*kOldVersion, "NewVersion.1");
    defaults()->setString(*kOldLink, "TrackUrl.1");
    defaults()->setString(*kOldNotes, "ReleaseNote.1");
    server_.answer(c.status, c.body);

    // Posting the notification starts the lookup without a launch, which is why setup() has to run
    // before the loop.
    foundation::NotificationCenter::defaultCenter().post(ui::UIApplicationDidFinishLaunchingNotification);
    runUntilIdle();

    EXPECT_EQ(defaults()->stringForKey("NewVersion.1"), c.version);
    EXPECT_EQ(defaults()->stringForKey("TrackUrl.1"), c.link);
    EXPECT_EQ(defaults()->stringForKey("ReleaseNote.1"), c.notes);
  }
  // Thirteen cases and thirteen requests: refused answers are not asked for again.
  EXPECT_EQ(server_.requests().size(), std::size(cases));
}

// A region or another script is enough to leave the China path: zh-Hans-CN and zh-Hant both go to
// /lookup.
TEST_F(MAlertTest, OnlyTheSimplifiedChineseLanguageAsksTheChinaStorefront) {
  struct Case {
    const char* language;
    const char* request;
  };
  const Case cases[] = {
      {"zh-Hans", "POST /cn/lookup?id=1234567890"},
      {"zh-Hans-CN", "POST /lookup?id=1234567890"},
      {"zh-Hant", "POST /lookup?id=1234567890"},
      {"en", "POST /lookup?id=1234567890"},
  };
  MAlert::shared()->setup(kAppID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is read at each lookup, so changing it needs no new setup.
    changeDevice([&](device::Description& d) { d.languageCode = c.language; });
    foundation::NotificationCenter::defaultCenter().post(ui::UIApplicationDidFinishLaunchingNotification);
    runUntilIdle();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(server_.requests().empty());
    EXPECT_EQ(server_.requests().back(), c.request);
  }
}

TEST_F(MAlertTest, WithoutARouteTheLookupFailsUnsent) {
  // The route has to go before the launch, which starts the lookup at once.
  ASSERT_TRUE(network::NetworkSettings(*device_).removeRoute(testing::LookupServer::kShippedHost));
  launch();
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_FALSE(defaults()->stringForKey("NewVersion.1"));
}

// The lookup stores 2.1.0, which is newer than the app's 2.0.0, so the activation after it shows
// the card with the answer's notes as its detail text.
TEST_F(MAlertTest, NewVersionCardOpensTheProductPage) {
  server_.answer(200, R"({"results":[{"version":"2.1.0","trackViewUrl":"https://s.cn/9","releaseNotes":"修复问题"}]})");
  launch();
  EXPECT_EQ(shownCard(), nullptr) << "the first activation comes before the answer";

  activate();

  EXPECT_THAT(cardTexts(), ElementsAre("新版本来啦~", "修复问题", "马上升级"));
  EXPECT_EQ(imageName(*shownCard()->bgImageV()), "Alert_Update");
  // Exact equality works because the simulated clock has not moved since the card appeared.
  EXPECT_EQ(defaults()->doubleForKey("lastShowUpdateAlertTime"), now());
  ui::driver::tap("马上升级");
  // The address is made from the application identifier, not from the trackViewUrl in the answer.
  EXPECT_THAT(openedURLs(), ElementsAre("https://apps.apple.com/cn/app/id1234567890"));
  EXPECT_EQ(shownCard(), nullptr);
}

// The preset 555 replaces the setup value in both the lookup and the product page. The two pick
// their storefront separately: the language still leads to /cn/lookup, while the region US gives
// /us/ in the page's address.
TEST_F(MAlertTest, TheStoreIdentifierPresetWinsOverTheLaunchValue) {
  setPresets({{"S.RT.AppID", "555"}});
  server_.answer(200, R"({"results":[{"version":"3.0"}]})");
  changeDevice([](device::Description& d) { d.regionCode = "US"; });
  launch();
  activate();

  EXPECT_THAT(server_.requests(), ElementsAre("POST /cn/lookup?id=555"));
  ui::driver::tap("马上升级");
  EXPECT_THAT(openedURLs(), ElementsAre("https://apps.apple.com/us/app/id555"));
}

// Three days are 3 * 86400 = 259200 seconds. At 259199 the card stays away and one second later it
// is back, so the bound itself counts as elapsed.
TEST_F(MAlertTest, NewVersionCardComesBackAfterExactlyThreeDays) {
  server_.answer(200, R"({"results":[{"version":"2.1.0"}]})");
  launch();
  activate();
  ASSERT_NE(shownCard(), nullptr);
  closeCard();

  runFor(259199);
  activate();
  EXPECT_EQ(shownCard(), nullptr);

  runFor(1);
  activate();
  EXPECT_NE(shownCard(), nullptr);
}

TEST_F(MAlertTest, NewVersionCardOnlyForANewerStoreVersion) {
  struct Case {
    const char* name;
    std::optional<std::string> storeVersion;
    bool shown;
  };
  const Case cases[] = {
      {"nothing stored yet", std::nullopt, false},
      {"the same version", "2.0.0", false},
      {"an older version", "1.9.9", false},
      {"a newer version", "2.0.1", true},
  };
  // The cases build on this one launch: the first needs the version key to be still absent, and
  // the later ones overwrite it.
  launch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed so that the three-day wait cannot be what keeps a card away, and so that a value
    // found below was written by this case.
    defaults()->removeObjectForKey("lastShowUpdateAlertTime");
    if (c.storeVersion) defaults()->setString(*c.storeVersion, "NewVersion.1");
    activate();
    EXPECT_EQ(shownCard() != nullptr, c.shown);
    EXPECT_EQ(defaults()->objectForKey("lastShowUpdateAlertTime").has_value(), c.shown);
    if (shownCard()) closeCard();
  }
}

// The stored 2.0.5 is newer than 2.0.0, so the launch shows its card before the lookup answers.
// The answer then brings 2.1.0 without notes and clears the old ones, which leaves the next card
// with an empty detail text.
TEST_F(MAlertTest, NotesOfAnEarlierVersionNeverShowUnderANewOne) {
  defaults()->setString("2.0.5", "NewVersion.1");
  defaults()->setString("2.0.5 的说明", "ReleaseNote.1");
  server_.answer(200, R"({"results":[{"version":"2.1.0","trackViewUrl":"https://s.cn/9"}]})");
  launch();
  ASSERT_NE(shownCard(), nullptr);
  // The card keeps the text it was built with, although the answer is already stored by now.
  EXPECT_THAT(cardTexts(), ElementsAre("新版本来啦~", "2.0.5 的说明", "马上升级"));
  closeCard();

  runFor(3 * kDay);
  activate();

  EXPECT_THAT(cardTexts(), ElementsAre("新版本来啦~", "", "马上升级"));
}

// With a launch gap of 1 the activation at launch is enough to show the card, and the device
// language picks the zh-Hans entry.
TEST_F(MAlertTest, PromotionCardShowsTheLocalisedContents) {
  setPresets({{"S.UpdateAlert.Enabled", true},
              {"S.UpdateAlert.GapLaunch", 1},
              {"S.UpdateAlert.Contents",
               {{"zh-Hans", {{"mainTitle", "限时优惠"}, {"message", "全部功能五折"}, {"actionTitle", "去看看"}}},
                {"en", {{"mainTitle", "Sale"}, {"message", "Half price"}, {"actionTitle", "Look"}}}}}});
  launch();

  EXPECT_THAT(cardTexts(), ElementsAre("限时优惠", "全部功能五折", "去看看"));
  EXPECT_EQ(imageName(*shownCard()->bgImageV()), "Alert_Update");
  // These contents carry no discount, so the badge stays hidden.
  EXPECT_TRUE(shownCard()->titleTrailImageV()->isHidden());
  EXPECT_EQ(defaults()->doubleForKey("lastShowMarketAlertTime"), now());
}

// The card at launch starts a wait of 2 * 86400 = 172800 seconds. One second short of that an
// activation shows nothing; at the full time one activation is enough, as the launch gap is 1.
TEST_F(MAlertTest, PromotionCardWaitsItsGapInDays) {
  setPresets({{"S.UpdateAlert.Enabled", true}, {"S.UpdateAlert.GapLaunch", 1}, {"S.UpdateAlert.GapDays", 2}});
  launch();
  ASSERT_NE(shownCard(), nullptr);
  closeCard();

  runFor(2 * kDay - 1);
  activate();
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_EQ(hollin::Counter::find("S.UpdateAlert.GapLaunch").count(), 0) << "the day gap comes before the counter";

  runFor(1);
  activate();
  EXPECT_NE(shownCard(), nullptr);
}

// While switched off, activations leave the counter at 0, so counting starts with the first one
// after the switch. With a gap of 3 the third activation shows a card and the count starts over,
// which makes the sixth the next.
TEST_F(MAlertTest, PromotionCardWaitsForTheLaunchCounterAndItsSwitch) {
  setPresets({{"S.UpdateAlert.Enabled", false}, {"S.UpdateAlert.GapLaunch", 3}});
  launch();
  activate();
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_EQ(hollin::Counter::find("S.UpdateAlert.GapLaunch").count(), 0) << "switched off: nothing counted";

  setPresets({{"S.UpdateAlert.Enabled", true}, {"S.UpdateAlert.GapLaunch", 3}});
  std::vector<bool> shown;
  for (int activation = 0; activation < 6; ++activation) {
    activate();
    shown.push_back(shownCard() != nullptr);
    // A card left open would keep the following ones from appearing.
    if (shownCard()) closeCard();
  }
  EXPECT_THAT(shown, ElementsAre(false, false, true, false, false, true));
}

// Two gates stand before opening. The text must form a URL, which the empty one and the one with a
// space do not, and the system must say it can open it, which it does not for the unknown scheme.
// The card goes away in each case.
TEST_F(MAlertTest, PromotionButtonOpensOnlyALinkTheSystemCanOpen) {
  struct Case {
    const char* link;
    bool asked;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/sale?from=card", true, true},
      {"", false, false},
      {"https://example.com/a sale", false, false},
      {"brenvik-unknown://sale", true, false},
  };
  // Launched before the presets switch the promotion on, so the first card belongs to the first
  // case.
  launch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The device's records grow across the cases, so each case is measured against the counts
    // before its tap.
    size_t asks = device_->records("canOpenURL").size();
    size_t opens = device_->records("openURL").size();
    setPresets({{"S.UpdateAlert.Enabled", true},
                {"S.UpdateAlert.GapLaunch", 1},
                {"S.UpdateAlert.Contents", {{"actionTitle", "去看看"}, {"actionLink", c.link}}}});
    activate();
    ui::driver::tap("去看看");

    EXPECT_EQ(shownCard(), nullptr);
    EXPECT_EQ(device_->records("canOpenURL").size(), asks + (c.asked ? 1 : 0));
    // Fatal, so that back() below has a record to read.
    ASSERT_EQ(device_->records("openURL").size(), opens + (c.opened ? 1 : 0));
    if (c.opened) {
      EXPECT_EQ(device_->records("openURL").back().details["url"], c.link);
    }
  }
}

// Both cards are due at launch: version 3.0 beats 2.0.0, and the promotion is on with a gap of 1.
// The new-version card wins, and the promotion then writes no time and counts no activation.
TEST_F(MAlertTest, NeverTwoCardsAtOnce) {
  setPresets({{"S.UpdateAlert.Enabled", true}, {"S.UpdateAlert.GapLaunch", 1}});
  defaults()->setString("3.0", "NewVersion.1");
  launch();
  // Held weakly so that the test itself does not keep the card alive.
  std::weak_ptr<MCommonAlert> first = shownCard();
  ASSERT_NE(first.lock(), nullptr);
  EXPECT_EQ(cardTexts().front(), "新版本来啦~");
  EXPECT_FALSE(defaults()->objectForKey("lastShowMarketAlertTime").has_value());
  EXPECT_EQ(hollin::Counter::find("S.UpdateAlert.GapLaunch").count(), 0);

  // Four days are more than the three-day wait, so the open card is what holds the next one back.
  runFor(4 * kDay);
  activate();
  MAlert::shared()->showEnablePushAlert();
  MAlert::shared()->showCustomAlert("-50%", nullptr, "标题", "正文", "好", nullptr);
  EXPECT_EQ(shownCard(), first.lock()) << "the card on top stays alone";

  closeCard();
  activate();
  EXPECT_EQ(cardTexts().front(), "新版本来啦~") << "the new-version card goes first";
}

}  // namespace
}  // namespace corvilo
