/*
 * Drives cards from the message request to the statistics report and checks what the user would
 * see. The fixture serves a picture and a canned message, asks for the label's card and runs the
 * queues until the card is up; the tests then tap through the driver and compare frames, opened
 * links and reports. Reports are looked up by message id, so each shown card has an id of its own.
 * The geometry and close-button tests at the end need no fixture and check plain numbers.
 */
#include "Notivo/InApp/Display/CardScreen.h"

#include <gtest/gtest.h>

#include "Notivo/InApp/Display/CardGeometry.h"
#include "Notivo/InApp/Display/OLPCardMessage.h"
#include "Notivo/testing/InAppDisplayTest.h"
#include "platform/objc/Registry.h"
#include "platform/ui/ControllerObject.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"

namespace notivo {
namespace {

using testing::message;
using testing::okReply;

class CardScreenTest : public testing::InAppDisplayTest {
 protected:
  // Shows the image card `id` of kind 2 for `label`, its picture served, with `overrides`.
  void showImageCard(const std::string& id, const std::string& label, const nlohmann::json& overrides = {}) {
    // Picture and answer are set up before the request, as both are fetched while the queues run.
    servePicture("/" + id + ".png");
    collector_.answerPath("/admsg/v2/getmsg", json(okReply("card", message(id, 2, overrides))));
    OLPCardMessage::initCardMessageWithLabel(label);
    drain();
    runFor(1);  // the picture's wait looks again after a second
  }
  static ui::View& part(int tag) { return *cardOnScreen()->viewWithTag(tag); }
  static std::string pictureOf(const std::string& id) { return std::string(kPictureHost) + "/" + id + ".png"; }
};

// The card is centred: (375 - 300) / 2 = 37.5 and (812 - 250) / 2 = 281. The close button's centre
// is the card's top right corner (337.5, 281), so half of its 24 points is taken off each: (325.5,
// 269).
TEST_F(CardScreenTest, AnImageCardIsLaidOverTheKeyWindowCountedAndClosedOnce) {
  showImageCard("c1", "home");
  ASSERT_NE(cardOnScreen(), nullptr);
  EXPECT_EQ(cardOnScreen()->frame(), (ui::Rect{0, 0, 375, 812}));
  EXPECT_EQ(part(internal::kCardViewTag).frame(), (ui::Rect{37.5, 281, 300, 250}));
  EXPECT_EQ(part(internal::kCardImageTag).frame(), (ui::Rect{0, 0, 300, 250}));
  EXPECT_EQ(part(internal::kCardCloseButtonTag).frame(), (ui::Rect{325.5, 269, 24, 24}));
  EXPECT_DOUBLE_EQ(part(internal::kCardDimmingTag).alpha(), 0.6);

  ui::driver::tap(OLPCardCloseButton::kAccessibilityIdentifier);
  drain();
  EXPECT_EQ(cardOnScreen(), nullptr);
  std::vector<nlohmann::json> reports = reportsOf("c1");
  // One report comes from presenting the card and one from the close button; each carries its own
  // count, not a running total.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(counted(reports[0]), "num_display=1");
  EXPECT_EQ(counted(reports[1]), "num_close=1");
  EXPECT_TRUE(OLPDBManager::shareDataBaseHandle().selectObjectWithTableName(kOLPStatisticsTable, "c1").empty())
      << "an answered counters send deletes the row";
}

// Shows that closing and opening are separate outcomes: "go_url" with an empty address still
// closes the card but opens nothing, and an unknown action does neither, though the tap is counted
// in every case.
TEST_F(CardScreenTest, AnImageTapFollowsItsAction) {
  struct Case {
    const char* action;
    const char* url;
    bool closes;
    const char* opened;
  } cases[] = {
      {"go_url", "https://example.com/offer", true, "https://example.com/offer"},
      {"go_url", "", true, nullptr},
      {"close", "https://example.com/offer", true, nullptr},
      {"nothing", "https://example.com/offer", false, nullptr},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.url);
    const std::string id = "t" + std::to_string(index++);
    // The device's records pile up over the cases, so each case compares against the number before
    // its own tap.
    const size_t opened = device_->records("openURL").size();
    showImageCard(id, "tap" + id, {{"msg_info", {{"image", {{"action_type", c.action}, {"url", c.url}}}}}});
    ui::driver::tap(pictureOf(id));
    drain();
    EXPECT_EQ(cardOnScreen() == nullptr, c.closes);
    std::vector<device::Record> opens = device_->records("openURL");
    EXPECT_EQ(opens.size() - opened, c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(opens.back().details["url"], c.opened);
    }
    // The last report is the tap's; the one before it is the display.
    EXPECT_EQ(counted(reportsOf(id).back()), "num_open_full=1");
    if (!c.closes) {
      // The first tap switched the picture's interaction off, so the driver finds nothing to tap
      // and throws.
      EXPECT_THROW(ui::driver::tap(pictureOf(id)), std::runtime_error) << "the picture reacts once";
      // Closes the card that stayed open; a further case would otherwise have its card queued
      // behind it.
      ui::driver::tap(OLPCardCloseButton::kAccessibilityIdentifier);
    }
  }
}

// Registers a class by name and expects the link to reach its setUrl: and the page to be pushed on
// the navigation controller, instead of the address going to the device.
TEST_F(CardScreenTest, ALinkOpensInTheAppsWebPageWhenItsClassMakesAController) {
  struct Page : ui::ViewController {};
  // Shared, because the registered method keeps its own copy of the pointer and both sides must
  // see the same string.
  auto pageUrl = std::make_shared<std::string>();
  objc::registerClass(objc::Class("InAppWebPage")
                          .superclass("UIViewController")
                          .instances([](std::shared_ptr<const objc::Class> objcClass) {
                            return std::make_shared<ui::ControllerObject>(objcClass, std::make_shared<Page>());
                          })
                          .instanceMethod("setUrl:", [pageUrl](objc::Object&, const objc::Arguments& arguments) {
                            *pageUrl = arguments.at(0).text().value_or("");
                            return objc::Value();
                          }));
  auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  struct Delegate : ui::ApplicationDelegate {
    std::shared_ptr<ui::Window> appWindow;
    std::shared_ptr<ui::Window> window() const override { return appWindow; }
  };
  auto delegate = std::make_shared<Delegate>();
  delegate->appWindow = appWindow_;
  ui::Application::shared().launch(delegate);
  appWindow_->setRootViewController(navigation);
  appWindow_->makeKeyAndVisible();
  OLPCardMessage::setWebViewClassString("InAppWebPage");

  showImageCard("w1", "web", {{"msg_info", {{"image", {{"action_type", "go_url"}, {"url", "https://example.com/a"}}}}}});
  ui::driver::tap(pictureOf("w1"));
  EXPECT_EQ(*pageUrl, "https://example.com/a");
  // The root controller and the pushed page.
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  EXPECT_TRUE(device_->records("openURL").empty());
  // Gives up the delegate's share of the window, so that a delegate still held elsewhere doesn't
  // keep the window alive.
  delegate->appWindow.reset();
}

// The second card is built while the first is up, so it waits unreported. Closing the first must
// find its container beneath the foreign view, leave that view alone and then present and report
// the second.
TEST_F(CardScreenTest, ASecondCardWaitsAndAForeignViewOnTopStays) {
  showImageCard("q1", "first");
  showImageCard("q2", "second");
  EXPECT_EQ(reportsOf("q2").size(), 0u) << "counted only once shown";
  ASSERT_EQ(OLPCardMessage::sharedInstance().screen().displayviews().size(), 1u);

  auto foreign = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  appWindow_->addSubview(foreign);
  // Called directly, without a tap, so the test depends only on the search for the container and
  // not on what lies on top.
  OLPCardMessage::sharedInstance().screen().remove();
  drain();
  EXPECT_EQ(foreign->superview(), appWindow_.get()) << "only a card container is taken away";
  ASSERT_NE(cardOnScreen(), nullptr);
  EXPECT_EQ(OLPCardMessage::sharedInstance().screen().curModel()->msg_id(), "q2");
  EXPECT_EQ(counted(reportsOf("q2").at(0)), "num_display=1");
  EXPECT_TRUE(OLPCardMessage::sharedInstance().screen().displayviews().empty());
}

// Turned to 812 by 375, the 360 by 300 card is centred at (226, 37.5). Its right edge is 226 + 360
// = 586, which puts the close button at (586 - 12, 37.5 - 12) = (574, 25.5). Turning back must
// give exactly the first frame, so sizes come from the design and not from scaling the last frame.
TEST_F(CardScreenTest, TheCardTurnsWithTheStatusBar) {
  showImageCard("r1", "turn");
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::landscapeLeft);
  EXPECT_EQ(cardOnScreen()->frame(), (ui::Rect{0, 0, 812, 375}));
  EXPECT_EQ(part(internal::kCardViewTag).frame(), (ui::Rect{226, 37.5, 360, 300}));
  EXPECT_EQ(part(internal::kCardCloseButtonTag).frame(), (ui::Rect{574, 25.5, 24, 24}));
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::portrait);
  EXPECT_EQ(part(internal::kCardViewTag).frame(), (ui::Rect{37.5, 281, 300, 250}));
}

TEST_F(CardScreenTest, ACustomCardWithoutButtonsHasOnlyItsPicture) {
  servePicture("/k1.png");
  collector_.answerPath("/admsg/v2/getmsg", json(okReply("card", message("k1", 4))));
  OLPCardMessage::initCustomCardMessageWithPortraitSize({200, 100}, {100, 50}, nullptr, "custom", false);
  drain();
  runFor(1);
  ASSERT_NE(cardOnScreen(), nullptr);
  EXPECT_EQ(cardOnScreen()->viewWithTag(internal::kCardCloseButtonTag), nullptr);
  EXPECT_EQ(cardOnScreen()->viewWithTag(internal::kCardOwnButtonTag), nullptr);
  // The screen is higher than wide, so the portrait size applies, not 100 by 50.
  EXPECT_EQ(part(internal::kCardViewTag).frame().size, (ui::Size{200, 100}));
}

// Sizes grow with the screen: kind 5 on a width of 414 gives 300 * 414 / 375 = 331.2 by 250 * 414
// / 375 = 276. The landscape cases have a height of 375 and stay unscaled.
TEST(CardGeometryTest, SizesFollowTheKindTheShapeAndTheScreen) {
  struct Case {
    std::int64_t kind;
    ui::Rect screen;
    ui::Size size;
  } cases[] = {
      {2, {0, 0, 375, 812}, {300, 250}}, {5, {0, 0, 414, 896}, {331.2, 276}}, {3, {0, 0, 375, 812}, {300, 450}},
      {2, {0, 0, 812, 375}, {360, 300}}, {3, {0, 0, 812, 375}, {200, 300}},   {6, {0, 0, 667, 375}, {200, 300}},
  };
  for (const Case& c : cases) {
    auto design = internal::cardDesign(c.kind, nullptr);
    ASSERT_TRUE(design);
    ui::Size size = internal::cardSize(*design, c.screen.width() > c.screen.height(), c.screen);
    // Compared with a tolerance because scaled sizes such as 331.2 have no exact binary form.
    EXPECT_NEAR(size.width, c.size.width, 1e-9) << c.kind;
    EXPECT_NEAR(size.height, c.size.height, 1e-9) << c.kind;
  }
  // Kind 4 takes its size from a setting, so without one it has no design; 7 is not a known kind.
  EXPECT_FALSE(internal::cardDesign(4, nullptr));
  EXPECT_FALSE(internal::cardDesign(7, nullptr));
  // A margin of 20 on both sides leaves 300 - 40 = 260 for the width. Downwards the title ends at
  // 60, the text runs from 70 to 170 and the button from 190 to 230, which leaves 20 below.
  internal::PlainTextFrames frames = internal::plainTextFrames({300, 250});
  EXPECT_EQ(frames.title, (ui::Rect{20, 20, 260, 40}));
  EXPECT_EQ(frames.content, (ui::Rect{20, 70, 260, 100}));
  EXPECT_EQ(frames.button, (ui::Rect{20, 190, 260, 40}));
}

// A corner radius of 12, half of 24, makes the border a circle, and the cross runs from 6 to 18, a
// quarter in from each side. Taps count up to 5 points outside, edges included: -5 and 24 + 5 = 29
// are in, -5.5 and 29.5 are out.
TEST(OLPCardCloseButtonTest, DrawsARingWithACrossAndTakesTapsJustOutside) {
  auto button = OLPCardCloseButton::buttonWithType(ui::ButtonType::custom);
  button->setFrame({0, 0, 24, 24});
  button->setCloseButtonTintColor(ui::Color::whiteColor());
  button->layoutIfNeeded();
  EXPECT_EQ(button->layer().cornerRadius, 12);
  EXPECT_EQ(button->layer().borderWidth, 1);
  EXPECT_EQ(button->layer().borderColor, ui::Color::whiteColor());
  EXPECT_EQ(button->strokes(), (std::vector<ui::Stroke>{{{6, 6}, {18, 18}, ui::Color::whiteColor(), 1},
                                                        {{18, 6}, {6, 18}, ui::Color::whiteColor(), 1}}));
  for (ui::Point inside : {ui::Point{-5, -5}, ui::Point{29, 29}, ui::Point{12, 12}}) EXPECT_TRUE(button->pointInside(inside));
  for (ui::Point outside : {ui::Point{-5.5, 0}, ui::Point{0, 29.5}}) EXPECT_FALSE(button->pointInside(outside));
}

}  // namespace
}  // namespace notivo
