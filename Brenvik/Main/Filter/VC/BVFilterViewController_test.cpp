/*
 * Drives the filter tab on a simulated device and checks what the user sees against what is
 * stored. The fixture puts the controller in a navigation stack, and card fetches a drawn cell
 * whose buttons the tests tap. After a tap the tests read the app group's defaults or the list
 * store, the progress line and the drawn look. Cards read their state when drawn, so a test that
 * changes stored values must cause a redraw before it looks at a card or taps it. Time moves on
 * through runFor, which makes the lifetime of messages and reloads exact.
 */
#include "Brenvik/Main/Filter/VC/BVFilterViewController.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/VC/BVCustomBlockViewController.h"
#include "Brenvik/Main/Filter/VC/BVLangBlockViewController.h"
#include "Brenvik/Main/Filter/View/BVCardCell.h"
#include "Brenvik/Main/Filter/testing/FilterScreenTest.h"
#include "Brenvik/Util/BlockerReload.h"
#include "Brenvik/Util/GroupDefaults.h"
#include "Brenvik/Util/Notifications.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/extension/WebExtensionHost.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Driver.h"

namespace brenvik {
namespace {

using nlohmann::json;

// drawnOn compares a card's background with these two, so a change of the card colours has to be
// made here as well.
const ui::Color kOnBackground = hollin::UIColor(0x1A252F, 1.0);
const ui::Color kOffBackground = hollin::UIColor(0x121212, 1.0);

// The tests share one controller through filter_, and showFilter has to run before card or
// drawnOn, which dereference it.
class FilterTabTest : public testing::FilterScreenTest {
 protected:
  // Conditions that must hold from the first drawing, such as an older system version, are set
  // before this call.
  void showFilter() {
    filter_ = std::make_shared<BVFilterViewController>();
    showInNavigation(filter_);
  }
  // Gives null if the cell is not a BVCardCell. Fetch the card again after a redraw, since a cell
  // kept from before may carry the earlier state.
  std::shared_ptr<BVCardCell> card(int section) const {
    return std::dynamic_pointer_cast<BVCardCell>(filter_->tableView()->cellForRowAt({section, 0}));
  }
  // Null when the app group has no container, which the fixture without an app group relies on.
  static std::shared_ptr<foundation::UserDefaults> group() {
    return foundation::UserDefaults::suite(kAppGroupIdentifier);
  }
  // The look a card is drawn with: true for on.
  bool drawnOn(int section) const {
    // The hidden action button decides the answer, and the other three properties must agree with
    // it. A half-switched card, say one with the on background but a hidden enable icon, fails
    // here even if the caller's own comparison holds.
    std::shared_ptr<BVCardCell> cell = card(section);
    const bool on = cell->actionBtn.lock()->isHidden();
    EXPECT_EQ(cell->enableIconView.lock()->isHidden(), !on);
    EXPECT_EQ(cell->enableTitleLbl.lock()->isHidden(), !on);
    EXPECT_EQ(cell->backgroundColor(), on ? kOnBackground : kOffBackground);
    return on;
  }
  // Null when nothing is presented or when the presented screen is not an alert, so the tests
  // assert on it before they read the message.
  std::shared_ptr<ui::AlertController> presentedAlert() const {
    return std::dynamic_pointer_cast<ui::AlertController>(navigation_->presentedViewController());
  }

  std::shared_ptr<BVFilterViewController> filter_;
};

// Each case starts from the opposite of what it switches to, so a tap that did nothing could not
// pass. The other entry and "link" must come through unchanged, which shows that the switch edits
// the stored dictionary and does not replace it.
TEST_F(FilterTabTest, WebExtensionSwitchesStoreTheFeatureForTheWebExtension) {
  struct Case {
    int section;
    bool isOn;
    const char* entry;
    const char* otherEntry;
    const char* flag;
  };
  const std::vector<Case> cases = {
      {0, true, "showMoreStatus", "jumpAppStatus", "isExpandWebPageEnabled"},
      {0, false, "showMoreStatus", "jumpAppStatus", "isExpandWebPageEnabled"},
      {1, true, "jumpAppStatus", "showMoreStatus", "isAntiJumpEnabled"},
      {1, false, "jumpAppStatus", "showMoreStatus", "isAntiJumpEnabled"},
  };
  showFilter();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flag) + (c.isOn ? " on" : " off"));
    group()->setObject({{c.entry, !c.isOn}, {c.otherEntry, c.isOn}, {"link", "a/b"}}, kGetRulesKey);
    group()->setBool(!c.isOn, c.flag);
    group()->setInteger(41, kRulesVersionNumberKey);
    // Without this reload the card would still hold the state and version from its last drawing,
    // not the 41 just stored.
    filter_->tableView()->reloadData();
    ASSERT_EQ(drawnOn(c.section), !c.isOn);

    std::shared_ptr<BVCardCell> cell = card(c.section);
    group()->setInteger(1000, kRulesVersionNumberKey);  // the card's own reading counts, not a fresh one
    (c.isOn ? cell->actionBtn : cell->disableBtn).lock()->tap();
    // The card was drawn with 41, so the tap stores 41 + 1 = 42. A version read at the time of the
    // tap would have given 1001.
    EXPECT_EQ(group()->integerForKey(kRulesVersionNumberKey), 42);
    EXPECT_EQ(group()->dictionaryForKey(kGetRulesKey),
              (json{{c.entry, c.isOn}, {c.otherEntry, c.isOn}, {"link", "a/b"}}));
    EXPECT_EQ(group()->boolForKey(c.flag), c.isOn);
    EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
    // The message lasts 1.5 s. At 1.499 s it is still up while the card is already redrawn, and
    // the further 0.001 s reaches the limit and clears it.
    runFor(1.499);
    EXPECT_EQ(drawnOn(c.section), c.isOn) << "redrawn with the new state";
    EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
    runFor(0.001);
    EXPECT_EQ(progressLine(), "");
  }
  EXPECT_EQ(blocker(BlockExtenionType::ads)->ruleCount, std::nullopt) << "no blocker is reloaded";
}

// Nothing is stored at the start, so the version counts from 0. The wait after the first tap lets
// the cards redraw, so the second card holds version 1 and stores 2; with its first reading of 0
// it would store 1 again.
TEST_F(FilterTabTest, TwoSwitchesInARowRaiseTheVersionTwiceForPagewisp) {
  showFilter();
  EXPECT_FALSE(drawnOn(0));
  EXPECT_FALSE(drawnOn(1));
  ui::driver::tap("启用自动展开全文");
  runFor(1.5);
  ui::driver::tap("启用拦截跳转APP");
  runFor(1.5);
  EXPECT_EQ(group()->integerForKey(kRulesVersionNumberKey), 2);
  EXPECT_EQ(group()->dictionaryForKey(kGetRulesKey), (json{{"showMoreStatus", true}, {"jumpAppStatus", true}}));
  EXPECT_EQ(device_->records("haptic").size(), 2u);

  // The reply carries its data as JSON text inside a string, not as a nested object, so the
  // comparison depends on the exact spelling.
  extension::NativeMessageReply ping = extension::sendNativeMessage("com.Mirrowan.Brenvik.Pagewisp", {{"cmd", "ping"}});
  EXPECT_EQ(ping.message, (json{{"data", R"({"rules_version":2})"}}));
}

// Adding one to the largest int64_t would be signed overflow, which C++ leaves undefined, so the
// count starts again at 1. The result is read straight after the tap because the store does not
// wait for the message to end.
TEST_F(FilterTabTest, TheLargestVersionIsFollowedByOne) {
  showFilter();
  group()->setInteger(std::numeric_limits<int64_t>::max(), kRulesVersionNumberKey);
  filter_->tableView()->reloadData();
  ui::driver::tap("启用自动展开全文");
  EXPECT_EQ(group()->integerForKey(kRulesVersionNumberKey), 1);
}

// The buttons are tapped directly, not found by title, so the disable buttons are covered whatever
// look the cards have. The third card has just its action button in the list, as it opens a guide
// and switches nothing.
TEST_F(FilterTabTest, BeforeIOS15TheWebExtensionButtonsOnlyShowTheNotice) {
  setSystemVersion("14.8");
  showFilter();
  const std::vector<std::shared_ptr<ui::Button>> buttons = {card(0)->actionBtn.lock(), card(0)->disableBtn.lock(),
                                                            card(1)->actionBtn.lock(), card(1)->disableBtn.lock(),
                                                            card(2)->actionBtn.lock()};
  for (const std::shared_ptr<ui::Button>& button : buttons) {
    button->tap();
    std::shared_ptr<ui::AlertController> alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "需要iOS15及以上的系统版本才能使用此功能");
    // Answering the alert before the next tap keeps one button's notice from being taken for the
    // next one's.
    alert->choose(*alert->actions().front());
  }
  // objectForKey tells a missing value from a stored false or 0, which boolForKey and
  // integerForKey would not.
  EXPECT_EQ(group()->objectForKey(kGetRulesKey), std::nullopt);
  EXPECT_EQ(group()->objectForKey(kRulesVersionNumberKey), std::nullopt);
  EXPECT_EQ(progressLine(), "");
}

// Even on 14.8 the help buttons give the tag-blocking notice and not the one about the system
// version.
TEST_F(FilterTabTest, HelpButtonsShowTheTagBlockingNotice) {
  setSystemVersion("14.8");
  showFilter();
  for (int section : {0, 1}) {
    auto cell = std::dynamic_pointer_cast<BVHelpCardCell>(card(section));
    cell->helpButton.lock()->tap();
    std::shared_ptr<ui::AlertController> alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "需要先启用标记拦截功能才能正常使用此功能");
    alert->choose(*alert->actions().front());
  }
}

class FilterTabWithoutAppGroupTest : public FilterTabTest {
 protected:
  // Runs before the test body, so the container is already gone when showFilter draws the first
  // cards.
  void SetUp() override { removeAppGroupContainer(); }
};

// A card without defaults is drawn on, so its disable button is the one to tap. The failure text
// takes the place of the success message and also clears after 1.5 s.
TEST_F(FilterTabWithoutAppGroupTest, WebExtensionSwitchesShowTheFailure) {
  showFilter();
  EXPECT_TRUE(drawnOn(0)) << "a card without its defaults is drawn on";
  card(0)->disableBtn.lock()->tap();
  EXPECT_EQ(progressLine(), std::string("progress [error] \"") + kRebuildFailedText + "\"");
  runFor(1.5);
  EXPECT_EQ(progressLine(), "");
  EXPECT_EQ(group(), nullptr);
}

// Goes through the eight cards twice, first with nothing stored and then with the switches on. The
// second pass changes the stores behind the open screen, so it also shows that the filter
// notification makes the cards redraw.
TEST_F(FilterTabTest, CardsShowTheStoredValues) {
  struct Card {
    const char* cellClass;
    const char* title;
    const char* buttonTitle;
    const char* help;  // "shown", "hidden" or "" without a help button
    // False for the tag-blocking card, which stays in its off look whatever is stored.
    bool onWhenAllOn;
    // False for cards 3 and 7 although they can be drawn on: they open a screen of lists, so they
    // have no single switch to turn off.
    bool disableShownWhenOn;
  };
  const std::vector<Card> cards = {
      {"BVCardTableViewCell", "自动展开全文", "启用自动展开全文", "shown", true, true},
      {"BVCardRightImgTableViewCell", "拦截网页跳转APP", "启用拦截跳转APP", "shown", true, true},
      {"BVCardTopImgTableViewCell", "启用手动标注拦截", "现在启用", "", false, false},
      {"BVCardTableViewCell", "地域拦截规则", "启用地域规则拦截", "hidden", true, false},
      {"BVCardRightImgTableViewCell", "拦截恶意页面", "启用恶意页面拦截", "hidden", true, true},
      {"BVCardTopImgTableViewCell", "绕过反广告拦截", "启用绕过反广告拦截", "", true, true},
      {"BVCardTableViewCell", "拦截挖矿程序", "启用挖矿程序拦截", "hidden", true, true},
      {"BVCardTopImgTableViewCell", "自定义拦截规则", "自定义拦截规则", "", true, false},
  };
  showFilter();
  ASSERT_EQ(filter_->tableView()->numberOfSections(), 8);
  for (bool allOn : {false, true}) {
    if (allOn) {
      group()->setBool(true, kExpandWebPageEnabledKey);
      group()->setBool(true, kAntiJumpEnabledKey);
      for (const char* key : {"block_Korea", "block_blackList", "block_malware", "block_antiBlocker", "block_mining"}) {
        // These list switches live in store(), while the two web extension switches above live in
        // the app group's defaults.
        store()->setBool(true, key);
      }
      foundation::NotificationCenter::defaultCenter().post(kBlockFilterChangedNotification);
      // The notification's reload goes through the main queue, so the queue must run before the
      // cards are read.
      runUntilIdle();
    }
    for (int section = 0; section < 8; ++section) {
      const Card& expected = cards[static_cast<size_t>(section)];
      SCOPED_TRACE(std::string(expected.title) + (allOn ? " all on" : " all off"));
      std::shared_ptr<BVCardCell> cell = card(section);
      EXPECT_EQ(cell->typeName(), expected.cellClass);
      EXPECT_EQ(filter_->tableView()->rectForRowAt({section, 0})->height(),
                std::vector<double>({220, 220, 285, 230, 260, 290, 240, 280})[static_cast<size_t>(section)]);
      EXPECT_EQ(cell->mainTitleLbl.lock()->text(), expected.title);
      EXPECT_EQ(cell->actionBtn.lock()->currentTitle(), expected.buttonTitle);
      // In the second pass card 2 gives true && false, so off. Card 3 is on, yet its disable
      // button is expected to stay hidden.
      const bool on = allOn && expected.onWhenAllOn;
      EXPECT_EQ(drawnOn(section), on);
      EXPECT_EQ(!cell->disableBtn.lock()->isHidden(), on && expected.disableShownWhenOn);
      if (expected.disableShownWhenOn) {
        EXPECT_EQ(cell->disableBtn.lock()->currentTitle(), "关闭拦截");
      }
      if (on) {
        EXPECT_EQ(cell->enableTitleLbl.lock()->text(), "拦截防护中");
      }
      auto helpCell = std::dynamic_pointer_cast<BVHelpCardCell>(cell);
      // A cell class without a help button is a different case from one that has the button but
      // hides it.
      EXPECT_EQ(helpCell != nullptr, std::string(expected.help) != "");
      if (helpCell) {
        EXPECT_EQ(helpCell->helpButton.lock()->isHidden(), std::string(expected.help) == "hidden");
      }
    }
  }
  // The loop ended with everything on, so this is the icon of the on look.
  EXPECT_EQ(card(4)->enableIconView.lock()->image()->description(), "AdBlock_TabBar tinted #4F7C65");
  EXPECT_EQ(card(1)->subTitleLbl.lock()->attributedText()->attributes().paragraphStyle->alignment,
            ui::TextAlignment::left);
  EXPECT_EQ(card(2)->subTitleLbl.lock()->attributedText()->attributes().paragraphStyle->alignment,
            ui::TextAlignment::center);
}

TEST_F(FilterTabTest, RowsAndButtonsOfTheListCardsOpenTheirScreens) {
  showFilter();
  for (int section = 0; section < 8; ++section) {
    SCOPED_TRACE(section);
    filter_->tableView()->tapRow({section, 0});
    std::shared_ptr<ui::ViewController> top = navigation_->topViewController();
    if (section == 3) {
      EXPECT_NE(std::dynamic_pointer_cast<BVLangBlockViewController>(top), nullptr);
    } else if (section == 7) {
      EXPECT_NE(std::dynamic_pointer_cast<BVCustomBlockViewController>(top), nullptr);
    } else {
      EXPECT_EQ(top, filter_) << "only cards 3 and 7 open a screen";
    }
    // The selection is cleared in every section, including those whose row opens nothing.
    EXPECT_EQ(filter_->tableView()->indexPathForSelectedRow(), std::nullopt);
    navigation_->popToRootViewController(false);
  }
  // The buttons on these two cards must lead to the same screens as their rows.
  ui::driver::tap("启用地域规则拦截");
  EXPECT_NE(std::dynamic_pointer_cast<BVLangBlockViewController>(navigation_->topViewController()), nullptr);
  navigation_->popToRootViewController(false);
  ui::driver::tap("自定义拦截规则");
  EXPECT_NE(std::dynamic_pointer_cast<BVCustomBlockViewController>(navigation_->topViewController()), nullptr);
}

// A failed reload still leaves the card showing the stored switch.
TEST_F(FilterTabTest, SafetySwitchStoresRebuildsAndRedrawsWhateverSafariAnswers) {
  writeLists();
  // "explode" is not an action type of content blocker rules, so the rebuild writes the rule out
  // but the reload is refused.
  const std::string refused = R"({"trigger":{"url-filter":"x"},"action":{"type":"explode"}})";
  writeRules("block_malware.json", "[" + refused + "]");
  showFilter();
  ui::driver::tap("启用恶意页面拦截");
  // The stored switch and the rebuilt file are checked before time moves, so both are done within
  // the tap. The reload's answer needs the second that follows.
  EXPECT_TRUE(store()->getBoolForKey("block_malware"));
  EXPECT_EQ(output(BlockExtenionType::safety), "[" + refused + "]");
  runFor(1.0);
  ASSERT_TRUE(blocker(BlockExtenionType::safety)->lastError.has_value());
  EXPECT_EQ(progressLine(),
            "progress [error] \"" + blocker(BlockExtenionType::safety)->lastError->localizedDescription + "\"");
  EXPECT_TRUE(drawnOn(4));
  runFor(1.5);

  card(4)->disableBtn.lock()->tap();
  EXPECT_FALSE(store()->getBoolForKey("block_malware"));
  // With the list off, the output holds the single ignore rule and not an empty array, and the
  // reload now succeeds.
  EXPECT_EQ(output(BlockExtenionType::safety), "[" + ruleOf("ignore") + "]") << "no safety list on";
  runFor(1.0);
  EXPECT_EQ(progressLine(), "progress [success] \"处理完成\"");
  EXPECT_FALSE(drawnOn(4));
}

}  // namespace
}  // namespace brenvik
