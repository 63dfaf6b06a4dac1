/*
 * Performs driver actions on a table of two cards and judges them by what the controls logged,
 * what a field holds or what the thrown error says. The fixture shows the table before each test,
 * and tests add buttons, alerts, screens or windows on top as they need. Failing actions are
 * mostly run from lists that pair an action with its exact error text. Several tests finish with
 * an action that succeeds, which shows that the failed ones left no trace in the log and that the
 * screen can be used again.
 */
#include "platform/ui/Driver.h"

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Two cards, each a title, a switch and a button; the second card's button repeats its title.
class Cards : public TableViewDataSource, public TableViewDelegate {
 public:
  // One log shared by switches, buttons and row selection, so a test can check both the order of
  // events and that nothing else reacted.
  std::vector<std::string> events;
  int numberOfRowsInSection(TableView&, int) override { return 2; }
  std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& index) override {
    auto cell = table.dequeueReusableCell("card", index);
    auto& content = *cell->contentView();
    for (const auto& old : std::vector<std::shared_ptr<View>>(content.subviews())) old->removeFromSuperview();
    std::string title = index.row == 0 ? "拦截广告" : "自定义拦截规则";
    auto label = std::make_shared<Label>();
    label->setText(title);
    auto onOff = std::make_shared<Switch>();
    onOff->addAction([this, title](Control&) { events.push_back("switch " + title); }, ControlEvent::valueChanged);
    auto button = std::make_shared<Button>();
    // The second card's button repeats the label beside it, which gives one text two matches: a
    // plain label and a control.
    button->setTitle(index.row == 0 ? "启用" : title, ControlStateBit::normal);
    // Logs the card's title and not the button's own, so a tap on "启用" appears as "button 拦截广告".
    button->addAction([this, title](Control&) { events.push_back("button " + title); }, ControlEvent::touchUpInside);
    content.addSubview(label);
    content.addSubview(onOff);
    content.addSubview(button);
    return cell;
  }
  void didSelectRowAt(TableView&, const IndexPath& index) override { events.push_back("row " + index.description()); }
};

class DriverTest : public testing::ScreenTest {
 protected:
  // The body can use root and cards although they are declared below it, because their default
  // initialisers run before the constructor body.
  DriverTest() {
    auto table = std::make_shared<TableView>();
    table->registerClass<TableViewCell>("card");
    table->setDataSource(cards);
    table->setDelegate(cards);
    root->view()->addSubview(table);
    show(root);
  }
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<Cards> cards = std::make_shared<Cards>();
};

TEST_F(DriverTest, TextReachesTheControlOrRowAPersonWouldTouch) {
  driver::tap("拦截广告");         // a title: the row
  driver::tap("启用");             // a button title: the button
  driver::tap("自定义拦截规则");   // both a title and a button title: the button, not its row
  driver::toggle("拦截广告");      // the only switch beside that title
  EXPECT_THAT(cards->events,
              ElementsAre("row 0.0", "button 拦截广告", "button 自定义拦截规则", "switch 拦截广告"));
}

TEST_F(DriverTest, ErrorsSayWhatWentWrong) {
  try {
    driver::tap("nothing like it");
    // FAIL returns from the test at once, so a tap that wrongly succeeds ends it here.
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("no visible control matches \"nothing like it\""));
  }
  // Sits directly in the root view, outside both cards, and makes "启用" the name of two buttons.
  auto twin = std::make_shared<Button>();
  twin->setTitle("启用", ControlStateBit::normal);
  root->view()->addSubview(twin);
  try {
    driver::tap("启用");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("names more than one control"));
  }
  // The twin has no switch of its own beside it, so only the card's switch answers.
  driver::toggle("启用");
  EXPECT_THAT(cards->events, ElementsAre("switch 拦截广告"));
}

// An alert over a field being edited takes the typing and the taps: the field and the controls
// under it are covered until it goes.
TEST_F(DriverTest, AnAlertCoversTheFieldBeingEdited) {
  auto field = std::make_shared<TextField>();
  field->setPlaceholder("链接");
  root->view()->addSubview(field);
  // Tapping the placeholder starts editing; without a field being edited, typeIntoFirstResponder
  // would have no target.
  driver::tap("链接");
  driver::typeIntoFirstResponder("not a link");
  auto alert = std::make_shared<AlertController>("URL", "请输入合法的链接", AlertControllerStyle::alert);
  alert->addAction(std::make_shared<AlertAction>("好的", AlertActionStyle::defaultStyle));
  root->present(alert, true);
  runUntilIdle();
  // The first two actions name no field, so their error speaks of "the field being edited"; the
  // last two quote their query. CoveredQuery derives from runtime_error, so the handler below
  // receives it.
  for (const auto& [action, error] : std::vector<std::pair<std::function<void()>, std::string>>{
           {[] { driver::typeIntoFirstResponder("more"); }, "the field being edited is covered by alert \"URL\""},
           {[] { driver::clearFirstResponder(); }, "the field being edited is covered by alert \"URL\""},
           {[] { driver::tap("启用"); }, "\"启用\" is covered by alert \"URL\""},
           {[] { driver::type("链接", "more"); }, "\"链接\" is covered by alert \"URL\""}}) {
    try {
      action();
      ADD_FAILURE() << error;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), error);
    }
  }
  // Neither the extra typing nor the clearing got through the alert.
  EXPECT_EQ(field->text(), "not a link");
  driver::tap("好的");
  runUntilIdle();
  // No new tap is needed: the field must still be first responder once the alert is gone. The old
  // text is removed first, otherwise the result would be "not a linkexample.com".
  driver::clearFirstResponder();
  driver::typeIntoFirstResponder("example.com");
  EXPECT_EQ(field->text(), "example.com");
}

// What lies beneath the top-most layer is named with what covers it, however it is covered: by a
// full-screen screen, by an alert over a navigation bar's items (whose actions answer it), by a
// window above the app's, or by a card laid over the screen (whose buttons close it).
TEST_F(DriverTest, WhatLiesBeneathIsNamedWithWhatCoversIt) {
  using Lift = std::function<void()>;
  struct Cover {
    const char* how;
    std::function<Lift()> cover;  // puts the cover up; what it returns takes it down
    const char* query;
    std::string error;
    std::vector<std::string> answers;
    std::vector<std::string> closers;
  };
  // Also serves the alert case, where root presents the navigation controller and that one
  // presents the alert: a single dismissal at root has to clear both before the next cover goes
  // up.
  const Lift dismiss = [this] { root->dismiss(false); };
  const std::vector<Cover> covers = {
      {"a full-screen screen",
       [&] {
         auto guide = std::make_shared<ViewController>();
         guide->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
         root->present(guide, false);
         return dismiss;
       },
       "启用", "\"启用\" is covered by screen ViewController", {}, {}},
      {"an alert over bar items",
       [&] {
         auto listed = std::make_shared<ViewController>();
         listed->navigationItem().setRightBarButtonItem(
             std::make_shared<BarButtonItem>(Image::named("Filter_AddIcon"), BarButtonItemStyle::plain, [] {}));
         auto nav = std::make_shared<NavigationController>(listed);
         root->present(nav, false);
         auto alert = std::make_shared<AlertController>("URL", "请输入合法的链接", AlertControllerStyle::alert);
         // The answers are expected in the order the actions are added, with the cancel action
         // first here.
         alert->addAction(std::make_shared<AlertAction>("取消", AlertActionStyle::cancel));
         alert->addAction(std::make_shared<AlertAction>("好的", AlertActionStyle::defaultStyle));
         nav->present(alert, false);
         return dismiss;
       },
       "Filter_AddIcon", "\"Filter_AddIcon\" is covered by alert \"URL\"", {"取消", "好的"}, {}},
      {"a window above",
       [] {
         auto window = std::make_shared<Window>();
         window->setRootViewController(std::make_shared<ViewController>());
         // A level above the status bar's puts this window over the app's own, which stays in
         // place beneath it.
         window->setWindowLevel(UIWindowLevelStatusBar + 1);
         window->makeKeyAndVisible();
         // The closure owns the window, keeping it alive until the cover is lifted; hiding it
         // uncovers the app's window.
         return Lift([window] { window->setHidden(true); });
       },
       "拦截广告", "\"拦截广告\" is covered by screen ViewController", {}, {}},
      {"a card",
       [&] {
         // Takes the window's full bounds and is added to the window itself, so it covers the
         // whole screen without any view controller.
         auto card = std::make_shared<View>(root->view()->window()->bounds());
         auto close = std::make_shared<Button>();
         // One button has only an identifier and the other only a title, so both ways of naming a
         // closer are tried: "cardClose" and "查看".
         close->setAccessibilityIdentifier("cardClose");
         auto open = std::make_shared<Button>();
         open->setTitle("查看", ControlStateBit::normal);
         card->addSubview(close);
         card->addSubview(open);
         root->view()->window()->addSubview(card);
         return Lift([card] { card->removeFromSuperview(); });
       },
       "启用", "\"启用\" is covered by button #cardClose", {}, {"cardClose", "查看"}},
  };
  for (const Cover& c : covers) {
    SCOPED_TRACE(c.how);
    const Lift lift = c.cover();
    runUntilIdle();
    try {
      driver::tap(c.query);
      // Records the failure without leaving the loop, so the cover is still lifted and cannot stay
      // over the next case.
      ADD_FAILURE() << "tapped beneath " << c.how;
    } catch (const driver::CoveredQuery& covered) {
      EXPECT_EQ(covered.what(), c.error);
      EXPECT_EQ(covered.answers(), c.answers);
      EXPECT_EQ(covered.closers(), c.closers);
    }
    lift();
    runUntilIdle();
  }
  // With every cover lifted, a text that is nowhere on screen must still fail.
  EXPECT_THROW(driver::tap("nothing like it"), std::runtime_error);
  driver::tap("启用");
  // A single event shows that none of the covered taps reached the cards.
  EXPECT_THAT(cards->events, ElementsAre("button 拦截广告"));
}

// A touch that reaches nothing says why: `in` names another row, the control is disabled, or the
// app is in the background. A title that is no control hands the tap to its row, which says so.
TEST_F(DriverTest, ATouchThatReachesNothingSaysWhy) {
  root->view()->layoutIfNeeded();
  std::shared_ptr<Button> disabled = std::make_shared<Button>();
  disabled->setTitle("添加", ControlStateBit::normal);
  disabled->setEnabled(false);
  // The disabled button logs as well, so a touch that got through would spoil the check for an
  // empty log.
  disabled->addAction([this](Control&) { cards->events.push_back("添加"); }, ControlEvent::touchUpInside);
  root->view()->addSubview(disabled);
  for (const auto& [action, error] : std::vector<std::pair<std::function<void()>, std::string>>{
           {[] { driver::tap(driver::Query("启用", "自定义拦截规则", std::nullopt)); },
            "no visible control matches \"启用\" in \"自定义拦截规则\""},
           {[] { driver::toggle(driver::Query("拦截广告", "自定义拦截规则", std::nullopt)); },
            "no visible switch matches \"拦截广告\" in \"自定义拦截规则\""},
           {[] { driver::tap("添加"); }, "\"添加\" is disabled: a touch does nothing"},
           {[] {
              // This case must come last in the list: the app stays in the background after it,
              // where the earlier actions would fail with this error and not their own. The check
              // after the loop relies on that state too.
              Application::shared().enterBackground();
              driver::toggle("拦截广告");
            },
            "the app is in the background, where a person cannot touch it"}}) {
    try {
      action();
      ADD_FAILURE() << error;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), error);
    }
  }
  EXPECT_THROW(driver::tap("启用"), driver::AppInBackground);
  EXPECT_THAT(cards->events, ElementsAre());
  // Needed before the taps below, which would throw AppInBackground otherwise.
  Application::shared().enterForeground();

  EXPECT_EQ(driver::tap("启用"), std::nullopt) << "a button is a control";
  const std::optional<driver::TouchAround> around = driver::tap("拦截广告");
  ASSERT_TRUE(around);
  EXPECT_EQ(around->target, "row 0.0");
  // Controls are listed in the order the card adds them. The switch reads off because the attempts
  // to toggle it above all failed.
  EXPECT_THAT(around->controls, ElementsAre("switch [off]", "button \"启用\""));
  EXPECT_THAT(cards->events, ElementsAre("button 拦截广告", "row 0.0"));
}

TEST_F(DriverTest, SheetsSwipeAwayUnlessModalInPresentation) {
  auto guide = std::make_shared<ViewController>();
  guide->setModalInPresentation(true);
  // No presentation style is set, so the default one is tested; it has to count as a sheet for the
  // second swipe to succeed.
  root->present(guide, true);
  EXPECT_FALSE(driver::swipeDown());
  EXPECT_EQ(root->presentedViewController(), guide);
  // Only the flag changes between the two swipes on the same controller, so it alone accounts for
  // the different results.
  guide->setModalInPresentation(false);
  EXPECT_TRUE(driver::swipeDown());
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace ui
