/*
 * Exercises a stack of windows as a person would meet it: each test builds on one app window
 * holding the label "app", then checks which window is on top, which views take a tap, what the
 * device records and who holds the key. Taps and rendered text go through the driver and renderer,
 * so most checks cover the whole path and not a single getter. Two tests turn the status bar,
 * which changes the screen that windows and overlays are measured against. Application and the
 * notification center are shared objects, so those tests remove their observers and end in
 * portrait. The last test stands apart and parses size strings.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/TimerSource.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

// Fixture whose constructor puts the label "app" on screen first, so whatever a test adds competes
// with existing app content.
class WindowLevelsTest : public testing::ScreenTest {
 protected:
  WindowLevelsTest() {
    auto root = std::make_shared<ViewController>();
    auto label = std::make_shared<Label>();
    label->setText("app");
    root->view()->addSubview(label);
    show(root);
  }

  // A window over the whole screen at `level`, showing `text` on a button, made key and visible.
  std::shared_ptr<Window> cover(WindowLevel level, const std::string& text, int* taps) {
    // The button's action keeps only the raw `taps` pointer, so the counter has to outlive any tap
    // on this window.
    auto window = std::make_shared<Window>();
    window->setRootViewController(std::make_shared<ViewController>());
    auto button = std::make_shared<Button>();
    button->setTitle(text, ControlStateBit::normal);
    button->addAction([taps](Control&) { ++*taps; }, ControlEvent::touchUpInside);
    window->rootViewController()->view()->addSubview(button);
    // The level is in place before the window is made visible, so it takes its position in the
    // stack from the start.
    window->setWindowLevel(level);
    window->makeKeyAndVisible();
    return window;
  }
  // What the device recorded of windows changing, in order.
  std::vector<std::string> windowChanges() const {
    std::vector<std::string> changes;
    for (const device::Record& record : device_->records("window")) {
      // A record without an action reads as "" and is skipped. A changed record without a screen
      // would still add an empty string, so a test that counts changes notices it.
      if (record.details.value("action", "") == "changed") changes.push_back(record.details.value("screen", ""));
    }
    return changes;
  }
};

TEST_F(WindowLevelsTest, TheTopMostCoveringWindowIsSeenAndTouched) {
  int taps = 0;
  // One above the status bar level puts this window over the app's, and its button has the only
  // text a person can then reach.
  auto launch = cover(UIWindowLevelStatusBar + 1, "skip", &taps);
  EXPECT_EQ(Application::shared().topWindow(), launch);
  // Only the top window is rendered: the label "app" still exists beneath but must not appear in
  // the text.
  EXPECT_EQ(renderScreen(), "screen ViewController\n  button \"skip\"\n");
  driver::tap("skip");
  EXPECT_EQ(taps, 1);
  // The label is in the view tree, yet a tap on it must fail because a covering window lies over
  // it.
  EXPECT_THROW(driver::tap("app"), std::runtime_error);

  // A later window of a lower level stays beneath it.
  int lowerTaps = 0;
  // cover() also makes this window key, so the next check shows that the top window follows from
  // the level, not from the key or from being shown last.
  auto lower = cover(UIWindowLevelNormal, "lower", &lowerTaps);
  EXPECT_EQ(Application::shared().topWindow(), launch);
  // The list runs from bottom to top: the two lower windows in the order they were shown, then the
  // higher level. topLayer() depends on this order when it gathers what lies beneath the top
  // window.
  EXPECT_EQ(Application::shared().windows(), (std::vector<std::shared_ptr<Window>>{window_, lower, launch}));
}

// A launch window: a picture fades in over it while its button counts down from a timer whose
// first tick comes at once from another queue. Only the state each moment ends in counts.
TEST_F(WindowLevelsTest, AWindowAboveTheAppRecordsWhatItShowsWhenThatChanges) {
  int taps = 0;
  auto launch = cover(UIWindowLevelStatusBar + 1, "skip", &taps);
  const std::shared_ptr<View>& view = launch->rootViewController()->view();
  auto button = std::dynamic_pointer_cast<Button>(view->subviews().front());
  ASSERT_TRUE(button);
  // Running the clock without touching anything gives a stray change record the chance to appear.
  runFor(1);
  EXPECT_EQ(windowChanges(), std::vector<std::string>()) << "shown as it was recorded";

  // The address matters here, not the bytes: it is the text by which the expected record names the
  // image.
  auto picture = std::make_shared<ImageView>(Image::withData({1}, "https://example.com/picture.png"));
  view->addSubview(picture);
  // The picture starts below the alpha at which a view counts as shown and ends at 1 within the
  // half second, so the second that runs below covers the whole fade.
  picture->setAlpha(0);
  View::animate(0.5, [&] { picture->setAlpha(1); });
  // This title is replaced by "5" before the moment ends, so "3" must not turn up in any record.
  button->setTitle("3", ControlStateBit::normal);
  auto timer = dispatch::TimerSource::make(device_->dispatch().global());
  timer->setEventHandler([&] {
    // The handler runs on a global queue, so it hands the title change to the main queue, where
    // views are used.
    device_->dispatch().main()->async([&] { button->setTitle("5", ControlStateBit::normal); });
  });
  // The handler and the times are set before resume(), so the immediate first tick already finds
  // both.
  timer->setTimer(0, 0, 0);
  timer->resume();
  runFor(1);
  const std::string shown = "screen ViewController, button \"5\", image https://example.com/picture.png";
  // The added picture, its fade and two titles make one record together, because only the end
  // state is written.
  EXPECT_EQ(windowChanges(), std::vector<std::string>{shown});

  button->setTitle("4", ControlStateBit::normal);
  runFor(1);
  // Hidden and shown again before the clock runs: the end state equals the last recorded one, so
  // the list keeps its two entries, "5" and "4".
  button->setHidden(true);
  button->setHidden(false);
  runFor(1);
  const std::string counted = "screen ViewController, button \"4\", image https://example.com/picture.png";
  EXPECT_EQ(windowChanges(), (std::vector<std::string>{shown, counted})) << "a change undone in the moment shows nothing";

  // Taken away in the moment it changes; the app's own window.
  picture->removeFromSuperview();
  // Hiding the window before the clock runs means the picture's removal never becomes a change of
  // a visible window.
  launch->setHidden(true);
  auto label = std::make_shared<Label>();
  label->setText("more");
  // A change in the app's own window adds no changed record either, so the count below stays at 2.
  window_->rootViewController()->view()->addSubview(label);
  runFor(1);
  EXPECT_EQ(windowChanges().size(), 2u);
  // The hiding itself is still recorded, as the last entry and under another action, which
  // windowChanges() filters out.
  EXPECT_EQ(device_->records("window").back().details.value("action", ""), "hidden");
}

TEST_F(WindowLevelsTest, AWindowThatDoesNotCoverTheScreenLeavesTheOneBeneathInView) {
  int taps = 0;
  auto small = cover(UIWindowLevelAlert, "small", &taps);
  // At 100 by 100 the window no longer covers the screen, so its higher level does not make it the
  // top window.
  small->setFrame({0, 0, 100, 100});
  EXPECT_EQ(Application::shared().topWindow(), window_) << "falls back to the covering app window";
}

TEST_F(WindowLevelsTest, HidingTheKeyWindowGivesTheKeyBack) {
  int taps = 0;
  auto launch = cover(UIWindowLevelStatusBar + 1, "skip", &taps);
  EXPECT_TRUE(launch->isKeyWindow());
  launch->setHidden(true);
  // The app window was key before the launch window took over, and gets the key back without being
  // asked to.
  EXPECT_TRUE(window_->isKeyWindow());
  EXPECT_EQ(Application::shared().topWindow(), window_);
  EXPECT_EQ(renderScreen(), "screen ViewController\n  label \"app\"\n");

  // Hiding a window that is not key leaves the key where it is.
  auto other = cover(UIWindowLevelNormal, "other", &taps);
  // cover() had made `other` key. Taking the key back first is what makes the next line hide a
  // window that is not key.
  window_->makeKeyAndVisible();
  other->setHidden(true);
  EXPECT_TRUE(window_->isKeyWindow());
}

TEST_F(WindowLevelsTest, APlainViewOverTheWholeWindowIsTheLayerTouched) {
  int taps = 0;
  // The overlay has no controller, so it counts as a layer only because its frame spans the
  // window's bounds. One point less in width or height and the app's layer would be the one
  // touched.
  auto overlay = std::make_shared<View>(window_->bounds());
  auto button = std::make_shared<Button>();
  button->setTitle("close", ControlStateBit::normal);
  button->addAction([&](Control&) { ++taps; }, ControlEvent::touchUpInside);
  overlay->addSubview(button);
  int imageTaps = 0;
  auto image = std::make_shared<View>(Rect{0, 0, 10, 10});
  image->setAccessibilityIdentifier("picture");
  // A plain view with a recognizer and an identifier is enough for a tap; it need not be a button
  // or show text.
  image->addGestureRecognizer(std::make_shared<GestureRecognizer>([&] { ++imageTaps; }));
  overlay->addSubview(image);
  // Added to the window itself, after the root view: layers are the window's direct subviews,
  // searched from the last one back.
  window_->addSubview(overlay);

  driver::tap("close");
  driver::tap("picture");
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(imageTaps, 1);
  EXPECT_THROW(driver::tap("app"), std::runtime_error) << "the overlay covers the app";
  // The picture stays visible and still matches by its identifier, so only the switched-off
  // interaction can make the tap fail.
  image->setUserInteractionEnabled(false);
  EXPECT_THROW(driver::tap("picture"), std::runtime_error) << "a view that takes no touches";
}

TEST_F(WindowLevelsTest, TurningTheStatusBarTurnsTheScreenAndTellsObservers) {
  int posts = 0;
  auto token = foundation::NotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification, [&](const foundation::Notification&) { ++posts; });
  Rect portrait = Screen::main().bounds();
  // The checks below swap width and height, which proves nothing unless the screen starts out
  // taller than wide.
  ASSERT_LT(portrait.width(), portrait.height());

  Application::shared().setStatusBarOrientation(InterfaceOrientation::landscapeLeft);
  // The sides change places and the origin stays at zero: a screen of 390 by 844 becomes 844 by
  // 390.
  EXPECT_EQ(Screen::main().bounds(), (Rect{0, 0, portrait.height(), portrait.width()}));
  Application::shared().setStatusBarOrientation(InterfaceOrientation::landscapeRight);
  EXPECT_EQ(Screen::main().bounds().width(), portrait.height()) << "landscape to landscape keeps the shape";
  // Setting the same orientation again must not post: four calls so far and one to come make five,
  // of which this one and no other repeats a value.
  Application::shared().setStatusBarOrientation(InterfaceOrientation::landscapeRight);
  Application::shared().setStatusBarOrientation(InterfaceOrientation::portraitUpsideDown);
  EXPECT_EQ(Screen::main().bounds(), portrait);
  // Left, right and upside down each post once; the repeated right does not.
  EXPECT_EQ(posts, 3) << "no post without a change";
  EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::portraitUpsideDown);
  // The observer writes to the local `posts`, so it is removed before the last turn and before the
  // test returns.
  foundation::NotificationCenter::defaultCenter().removeObserver(token);
  Application::shared().setStatusBarOrientation(InterfaceOrientation::portrait);
}

TEST_F(WindowLevelsTest, AfterTurningWindowsTakeTheScreenAndWhatIsLaidOverThemCoversThem) {
  int appTaps = 0;
  // The tab lies near the bottom of a portrait screen, in the app's root view, where a card over
  // the window has to cover it.
  auto tab = std::make_shared<Button>(Rect{0, 760, 375, 50});
  tab->setTitle("tab", ControlStateBit::normal);
  tab->addAction([&](Control&) { ++appTaps; }, ControlEvent::touchUpInside);
  window_->rootViewController()->view()->addSubview(tab);
  const Rect portrait = Screen::main().bounds();

  // A card laid over the key window once the screen has turned, as the card's observer does.
  int closeTaps = 0;
  std::shared_ptr<View> card;
  auto token = foundation::NotificationCenter::defaultCenter().addObserver(
      UIApplicationDidChangeStatusBarOrientationNotification, [&](const foundation::Notification&) {
        // Each turn builds a new card for the new bounds, so the old one is removed first and does
        // not linger beneath it.
        if (card) card->removeFromSuperview();
        card = std::make_shared<View>(Screen::main().bounds());
        // The button's place is reckoned from the width as it is inside the observer: 606 on a
        // screen 844 wide, 152 on one 390 wide. This works only if the screen has turned before
        // the notification is posted.
        auto close = std::make_shared<Button>(Rect{Screen::main().bounds().width() - 238, 25.5, 24, 24});
        close->setAccessibilityIdentifier("cardClose");
        close->addAction([&](Control&) { ++closeTaps; }, ControlEvent::touchUpInside);
        card->addSubview(close);
        window_->addSubview(card);
      });

  Application::shared().setStatusBarOrientation(InterfaceOrientation::landscapeLeft);
  const Rect landscape = Screen::main().bounds();
  // The window has to follow the screen, or the card would not count as a layer: 844 by 390 does
  // not cover a window still 844 high, and the tab beneath could be tapped.
  EXPECT_EQ(window_->frame(), landscape);
  EXPECT_EQ(window_->rootViewController()->view()->frame(), landscape);
  EXPECT_EQ(Application::shared().topWindow(), window_);
  driver::tap("cardClose");
  EXPECT_EQ(closeTaps, 1);
  EXPECT_THROW(driver::tap("tab"), std::runtime_error) << "the card covers the app";
  EXPECT_EQ(appTaps, 0);

  Application::shared().setStatusBarOrientation(InterfaceOrientation::portrait);
  // Turning back must restore the exact portrait frames, not merely swap sides once.
  EXPECT_EQ(window_->frame(), portrait);
  EXPECT_EQ(window_->rootViewController()->view()->frame(), portrait);
  driver::tap("cardClose");
  EXPECT_EQ(closeTaps, 2);
  EXPECT_THROW(driver::tap("tab"), std::runtime_error);
  // The observer refers to `card` and `closeTaps` on this stack, so it may not outlive the test.
  foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(GeometryTest, SizeFromString) {
  // Spaces around numbers and braces are accepted. A missing brace, a word in place of a number,
  // empty text or a number too large for a double (1e400) gives the default Size as a whole, never
  // a half-filled one.
  struct Case {
    const char* text;
    Size size;
  } cases[] = {
      {"{375, 812}", {375, 812}}, {"{320,568}", {320, 568}}, {" { 414.5 , 896 } ", {414.5, 896}},
      {"{375, 812", {}},          {"375, 812", {}},          {"{a, 1}", {}},
      {"", {}},                   {"{1e400, 2}", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CGSizeFromString(c.text), c.size) << c.text;
}

}  // namespace
}  // namespace ui
