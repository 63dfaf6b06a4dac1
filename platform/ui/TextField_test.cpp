/*
 * Tests a text field inside a shown screen: typing, moving focus between fields and leaving the
 * window. The fixture logs each keyboard notification as a string, so tests can check their order
 * and number next to the field's own state.
 */
#include "platform/ui/TextField.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

using ::testing::ElementsAre;

// Puts the field into a shown root controller, since it can edit only in a window, and names it
// "domain" for the driver to find.
class TextFieldTest : public testing::ScreenTest {
 protected:
  TextFieldTest() {
    show(root);
    field->setAccessibilityIdentifier("domain");
    root->view()->addSubview(field);
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}) {
      tokens.push_back(center.addObserver(name, [this](const foundation::Notification& n) {
        const Rect* frame = n.value<Rect>(UIKeyboardFrameEndUserInfoKey);
        const double* duration = n.value<double>(UIKeyboardAnimationDurationUserInfoKey);
        // A missing value fails the test and returns from the callback before a null pointer is
        // read.
        ASSERT_TRUE(frame && duration);
        // to_string writes 0.25 as "0.250000", and the first four characters make it "0.25" again.
        events.push_back(n.name + " " + std::to_string(static_cast<int>(frame->height())) + " " +
                         std::to_string(*duration).substr(0, 4));
      }));
    }
  }
  ~TextFieldTest() override {
    // The observers capture `this`, so the shared center must drop them before the fixture is
    // gone.
    for (auto token : tokens) foundation::NotificationCenter::defaultCenter().removeObserver(token);
  }

  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<TextField> field = std::make_shared<TextField>();
  std::vector<foundation::NotificationCenter::Token> tokens;
  std::vector<std::string> events;
};

TEST_F(TextFieldTest, TypingBringsTheKeyboardAndSendsOneChangePerCharacter) {
  std::vector<std::string> seen;
  field->addAction([&](Control&) { seen.push_back(field->text()); }, ControlEvent::editingChanged);
  driver::type("domain", "a中.");
  // Five bytes but three changes: "中" takes three bytes in UTF-8 and still counts as one
  // character.
  EXPECT_THAT(seen, ElementsAre("a", "a中", "a中."));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(Keyboard::isVisible());
  field->resignFirstResponder();
  EXPECT_FALSE(Keyboard::isVisible());
  EXPECT_THAT(events, ElementsAre("UIKeyboardWillShowNotification 325 0.25", "UIKeyboardWillHideNotification 325 0.25"));
}

TEST_F(TextFieldTest, MovingBetweenFieldsKeepsTheKeyboardUp) {
  auto other = std::make_shared<TextField>();
  root->view()->addSubview(other);
  field->becomeFirstResponder();
  other->becomeFirstResponder();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(other->isFirstResponder());
  // Only the first show is logged, because the second field finds a first responder already in
  // place.
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(TextFieldTest, LeavingTheWindowEndsEditing) {
  field->becomeFirstResponder();
  field->removeFromSuperview();
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(Keyboard::isVisible());
  // One show, then one hide, which didMoveToWindow brings about once the field has no window.
  EXPECT_EQ(events.size(), 2u);
  // Outside a window a field cannot edit.
  EXPECT_FALSE(field->becomeFirstResponder());
  field->insertText("x");
  EXPECT_EQ(field->text(), "");
}

}  // namespace
}  // namespace ui
