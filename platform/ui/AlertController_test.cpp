/*
 * Drives an alert the way a person does, by tapping titles on the screen, and reads the result
 * from counters in the fixture and from the rendered text. The fixture shows a plain root
 * controller, and each test presents a new two-action alert over it. Only the second action has a
 * handler, so the counter tells which action ran and how often.
 */
#include "platform/ui/AlertController.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::HasSubstr;

class AlertTest : public testing::ScreenTest {
 protected:
  AlertTest() { show(root); }

  std::shared_ptr<AlertController> makeAlert() {
    auto alert = std::make_shared<AlertController>("提示", "是否想要启用推荐的拦截设置", AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("退下", AlertActionStyle::cancel));
    // The handler captures the fixture, so the alert must not be used after the test object is
    // gone.
    alert->addAction(std::make_shared<AlertAction>("好的", AlertActionStyle::destructive, [this](AlertAction& action) {
      ++handled;
      // Read inside the handler, since looking after the tap could not tell whether the dismissal
      // came before or after it.
      dismissedBeforeHandler = root->presentedViewController() == nullptr;
      EXPECT_EQ(action.title(), "好的");
    }));
    return alert;
  }

  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  int handled = 0;
  bool dismissedBeforeHandler = false;
};

TEST_F(AlertTest, ChoosingAnActionDismissesThenRunsItsHandlerOnce) {
  auto alert = makeAlert();
  root->present(alert, true);
  driver::tap("好的");
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(dismissedBeforeHandler);
  EXPECT_THROW(driver::tap("好的"), std::runtime_error);  // the alert is gone
  // With the button gone from the screen, calling choose() directly reaches the alert's own guard
  // against a second choice. Index 1 is the action with the handler, so a failed guard would raise
  // the count to 2.
  alert->choose(*alert->actions()[1]);
  EXPECT_EQ(handled, 1);
}

TEST_F(AlertTest, CancelRunsNoOtherHandler) {
  root->present(makeAlert(), true);
  // The cancel action has no handler, so this also covers choosing an action with nothing to run.
  driver::tap("退下");
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AlertTest, ShownOverTheScreenWithItsActions) {
  int beneathTapped = 0;
  auto button = std::make_shared<Button>();
  button->setTitle("beneath", ControlStateBit::normal);
  button->addAction([&](Control&) { ++beneathTapped; }, ControlEvent::touchUpInside);
  root->view()->addSubview(button);
  // Tapping before the alert is up proves that the button works, so the later refusal can be put
  // down to the alert.
  driver::tap("beneath");
  ASSERT_EQ(beneathTapped, 1);

  root->present(makeAlert(), true);
  std::string screen = renderScreen();
  EXPECT_THAT(screen, HasSubstr("button \"beneath\"\n"));
  EXPECT_THAT(screen, HasSubstr("alert \"提示\"\n  label \"是否想要启用推荐的拦截设置\"\n  action \"退下\" cancel\n"
                                "  action \"好的\" destructive\n"));
  // Only the alert can be touched while it is up.
  EXPECT_THROW(driver::tap("beneath"), std::runtime_error);
  // The count stays at 1: the refused tap threw without running the button's action.
  EXPECT_EQ(beneathTapped, 1);
}

}  // namespace
}  // namespace ui
