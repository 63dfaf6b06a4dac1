/*
 * Drives switches and buttons through taps and checks which actions run, in what order, and what
 * state they see. The switch tests log from inside the actions, since the order relative to the
 * value change is the point. The rest covers weakly held targets, the choice of a button's title
 * by state, and which haptics the rendered screen lists.
 */
#include "platform/ui/Control.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Haptica/Haptic.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

class ControlTest : public testing::ScreenTest {
 protected:
  // Logs each event with the switch state at that moment.
  void listen(Switch& s) {
    s.addAction([this](Control& c) { log.push_back("down " + state(c)); }, ControlEvent::touchDown);
    s.addAction([this](Control& c) { log.push_back("changed " + state(c)); }, ControlEvent::valueChanged);
  }
  // The cast is unchecked, which holds because listen takes a Switch and is what registers the
  // callers.
  static std::string state(Control& c) { return static_cast<Switch&>(c).isOn() ? "on" : "off"; }
  std::vector<std::string> log;
};

TEST_F(ControlTest, SwitchTapSendsTouchDownBeforeTheValueChanges) {
  auto onOff = std::make_shared<Switch>();
  // Added before the logging actions, and actions run in the order added, so the haptic is already
  // recorded when the count below is taken.
  haptica::addHaptic(*onOff, haptica::Haptic::selection(), ControlEvent::touchDown);
  listen(*onOff);
  onOff->addAction(
      [&](Control&) { log.push_back("haptics " + std::to_string(device_->records(haptica::kRecordKind).size())); },
      ControlEvent::touchDown);
  onOff->tap();
  EXPECT_THAT(log, ElementsAre("down off", "haptics 1", "changed on"));

  onOff->setOn(false);  // by code: no events
  onOff->setEnabled(false);
  onOff->tap();
  // Still the three entries of the first tap: neither setOn nor a tap on the disabled switch sent
  // an event.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_FALSE(onOff->isOn());
}

TEST_F(ControlTest, ButtonTapSendsTouchDownThenTouchUpInsideToLiveTargets) {
  struct Target {
    int taps = 0;
    void tapped() { ++taps; }
  };
  auto target = std::make_shared<Target>();
  Button button;
  button.addTarget(target, &Target::tapped, ControlEvent::touchUpInside);
  std::vector<std::string> order;
  button.addAction([&](Control&) { order.push_back("down"); }, ControlEvent::touchDown);
  button.addAction([&](Control&) { order.push_back("up"); }, ControlEvent::touchUpInside);
  button.tap();
  EXPECT_THAT(order, ElementsAre("down", "up"));
  EXPECT_EQ(target->taps, 1);
  // The target's method and the lambda each count once; the touchDown action isn't included.
  EXPECT_EQ(button.actionCount(ControlEvent::touchUpInside), 2u);

  // The button holds the target weakly, so this destroys it. The registered action stays and does
  // nothing, while the two lambdas still run and bring the log from two entries to four.
  target.reset();  // a target that is gone is not called
  button.tap();
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(ControlTest, ButtonStateFallsBackToNormal) {
  Button button(ButtonType::custom);
  button.setTitle("关闭拦截", ControlStateBit::normal);
  button.setImage(Image::named("backBtn"), ControlStateBit::normal);
  button.setTitle("选中", ControlStateBit::selected);
  EXPECT_EQ(button.currentTitle(), "关闭拦截");
  button.setSelected(true);
  EXPECT_EQ(button.currentTitle(), "选中");
  EXPECT_EQ(button.titleLabel()->text(), "选中");
  EXPECT_EQ(button.imageView()->image()->name(), "backBtn");
  // The lookup goes from the exact combination straight to normal, so the title set for selected
  // alone is not used.
  button.setEnabled(false);  // selected and disabled together has no title of its own
  EXPECT_EQ(button.renderedLine(), "button \"关闭拦截\" [backBtn] selected disabled");
}

TEST_F(ControlTest, HapticsPlayedAfterTheLastActionShowOnScreen) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto onOff = std::make_shared<Switch>();
  onOff->setAccessibilityIdentifier("list");
  haptica::addHaptic(*onOff, haptica::Haptic::selection(), ControlEvent::touchDown);
  root->view()->addSubview(onOff);
  // Played before the toggle, so it must be missing from the screen, which lists the haptics since
  // the last driver action. The selection haptic counts because the driver marks its action before
  // it taps.
  haptica::Haptic::notification(haptica::NotificationType::error).generate();
  driver::toggle("list");
  haptica::Haptic::notification(haptica::NotificationType::success).generate();
  EXPECT_THAT(renderScreen(), EndsWith("switch [on] #list\nhaptic selection\nhaptic notification success\n"));
}

}  // namespace
}  // namespace ui
