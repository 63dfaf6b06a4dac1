/*
 * Drives the display inside a real screen and checks the rendered text, the touches it blocks and
 * the records it leaves on the device. Time moves only when a test runs the clock forward, so the
 * delayed dismissal can be checked on both sides of its deadline.
 */
#include "platform/JGProgressHUD/ProgressHUD.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenTest.h"

namespace jgprogresshud {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The button lies in the screen's own view and the "edit" item in the navigation bar, so separate
// counters tell which of the two a tap reached.
class ProgressHUDTest : public ui::testing::ScreenTest {
 protected:
  ProgressHUDTest() {
    auto button = std::make_shared<ui::Button>();
    button->setTitle("reload", ui::ControlStateBit::normal);
    button->addAction([this](ui::Control&) { ++taps; }, ui::ControlEvent::touchUpInside);
    screen->view()->addSubview(button);
    screen->navigationItem().setRightBarButtonItem(
        std::make_shared<ui::BarButtonItem>("edit", ui::BarButtonItemStyle::plain, [this] { ++edits; }));
    show(std::make_shared<ui::NavigationController>(screen));
  }
  std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
  int taps = 0;
  int edits = 0;
};

TEST_F(ProgressHUDTest, ShownUntilItsDelayedDismissalOnTheDeviceClock) {
  auto hud = std::make_shared<ProgressHUD>(Style::dark);
  hud->textLabel()->setText("Safari正在处理规则");
  hud->show(screen->view(), true);
  EXPECT_THAT(ui::renderScreen(), HasSubstr("  progress [spinner] \"Safari正在处理规则\"\n"));

  // Setting the text makes no record by itself; it comes before the new indicator so that the
  // "update" record carries it.
  hud->textLabel()->setText("处理完成");
  hud->setIndicatorView(std::make_shared<SuccessIndicatorView>());
  hud->dismiss(1.5, true);
  std::weak_ptr<ProgressHUD> weak = hud;
  hud.reset();  // the pending dismissal keeps it
  // 1.4 seconds stops just short of the 1.5 second delay, and the next 0.1 reaches it.
  runFor(1.4);
  ASSERT_FALSE(weak.expired());
  EXPECT_THAT(ui::renderScreen(), HasSubstr("progress [success] \"处理完成\"\n"));
  runFor(0.1);
  EXPECT_THAT(ui::renderScreen(), Not(HasSubstr("progress")));
  EXPECT_TRUE(weak.expired());

  auto records = device_->records("progress-hud");
  // Asserted, because the lines below index three records.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].details["action"], "show");
  EXPECT_EQ(records[0].details["style"], 2);
  EXPECT_EQ(records[1].details["action"], "update") << "the new indicator, with the text shown then";
  EXPECT_EQ(records[1].details["text"], "处理完成");
  EXPECT_EQ(records[1].details["indicator"], "success");
  EXPECT_EQ(records[2].details["action"], "dismiss");
  EXPECT_EQ(records[2].time - records[1].time, std::chrono::milliseconds(1500)) << "on the device clock";
}

TEST_F(ProgressHUDTest, KeepsTouchesFromTheScreenButNotFromTheBars) {
  auto hud = std::make_shared<ProgressHUD>();
  hud->show(screen->view());
  // The display covers the button, so the driver refuses the tap. The final count of 1 confirms
  // that this attempt never reached the action.
  EXPECT_THROW(ui::driver::tap("reload"), std::runtime_error);
  ui::driver::tap("edit");
  EXPECT_EQ(edits, 1);
  hud->dismiss();
  ui::driver::tap("reload");
  EXPECT_EQ(taps, 1);
}

TEST_F(ProgressHUDTest, NothingHappensWithoutAView) {
  auto hud = std::make_shared<ProgressHUD>();
  hud->show(nullptr);
  EXPECT_FALSE(hud->isVisible());
  // The early return for a null view comes before the recording, so not even a "show" is left
  // behind.
  EXPECT_TRUE(device_->records("progress-hud").empty());
}

}  // namespace
}  // namespace jgprogresshud
