/*
 * Compares whole rendered screens with expected text, so a change in order, indentation or wording
 * fails a test. One test drives a small screen through a switch and a field and renders it before
 * and after; the others cover control characters in texts and the two kinds of full-screen
 * presentation. The expected strings therefore also serve as examples of the format.
 */
#include "platform/ui/Renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/testing/ScreenTest.h"

namespace ui {
namespace {

// A small screen: a list switch with its state label, an add button enabled only while the list
// is on, and a field.
class ListScreen : public ViewController {
 public:
  // Sets up the state that the first rendering expects, with the switch off and the button
  // disabled to match.
  void viewDidLoad() override {
    setTitle("允许名单");
    auto icon = std::make_shared<ImageView>(Image::named("Filter_Allow_List"));
    status_->setText("停用中");
    onOff_->setAccessibilityIdentifier("onOff");
    onOff_->addTarget(self<ListScreen>(), &ListScreen::toggled, ControlEvent::valueChanged);
    add_->setTitle("添加", ControlStateBit::normal);
    add_->setEnabled(false);
    field_->setPlaceholder("example.com");
    hiddenHint_->setText("never shown");
    // The label is added to the view like the others, so its absence from the output shows that
    // hidden views are left out.
    hiddenHint_->setHidden(true);
    // The order of this list is the order of the lines in the expected text.
    for (std::shared_ptr<View> v : std::vector<std::shared_ptr<View>>{icon, status_, onOff_, add_, field_, hiddenHint_}) {
      view()->addSubview(v);
    }
  }

 private:
  // Derives both the label and the button from the switch, so they cannot disagree after a change.
  void toggled() {
    status_->setText(onOff_->isOn() ? "启用中" : "停用中");
    add_->setEnabled(onOff_->isOn());
  }

  std::shared_ptr<Label> status_ = std::make_shared<Label>();
  std::shared_ptr<Switch> onOff_ = std::make_shared<Switch>();
  std::shared_ptr<Button> add_ = std::make_shared<Button>();
  std::shared_ptr<TextField> field_ = std::make_shared<TextField>();
  std::shared_ptr<Label> hiddenHint_ = std::make_shared<Label>();
};

class RendererTest : public testing::ScreenTest {};

// Renders, acts through the driver and renders again, to show that the text follows the state.
TEST_F(RendererTest, SmallScreenRendersTapsAndRendersTheChange) {
  show(std::make_shared<NavigationController>(std::make_shared<ListScreen>()));

  EXPECT_EQ(renderScreen(),
            "navigation bar \"允许名单\"\n"
            "screen ListScreen\n"
            "  image Filter_Allow_List\n"
            "  label \"停用中\"\n"
            "  switch [off] #onOff\n"
            "  button \"添加\" disabled\n"
            "  field placeholder \"example.com\"\n");

  // Finds the switch by its accessibility identifier; the change of value then runs toggled().
  driver::toggle("onOff");
  // The field is named by its placeholder. Typing leaves it editing, which accounts for the
  // "editing" mark and the keyboard line below.
  driver::type("example.com", "a.cn");

  EXPECT_EQ(renderScreen(),
            "navigation bar \"允许名单\"\n"
            "screen ListScreen\n"
            "  image Filter_Allow_List\n"
            "  label \"启用中\"\n"
            "  switch [on] #onOff\n"
            "  button \"添加\"\n"
            "  field \"a.cn\" editing\n"
            "keyboard\n");
}

// Texts from outside (payloads, web messages, presets) never reach the terminal as escape codes.
TEST_F(RendererTest, EveryControlCharacterShowsEscaped) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto label = std::make_shared<Label>();
  // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
  // the '1' would become part of it. The bytes C2 9B are one control character, U+009B, and come
  // out as a single escape.
  label->setText("a\x1b[2Jb\x07\x7f\xc2\x9b" "1m\n\"\\");
  // Image names and identifiers are written without quotes, so they test the escaping done for the
  // whole line rather than that of quoted text.
  auto image = std::make_shared<ImageView>(Image::named("icon\x1b]0;title\x07"));
  image->setAccessibilityIdentifier("id\x08");
  root->view()->addSubview(label);
  root->view()->addSubview(image);
  EXPECT_EQ(renderScreen(),
            "screen ViewController\n"
            "  label \"a\\u001b[2Jb\\u0007\\u007f\\u009b1m\\n\\\"\\\\\"\n"
            "  image icon\\u001b]0;title\\u0007 #id\\u0008\n");
}

// Both controllers have the same class, so the number of lines tells the cases apart.
TEST_F(RendererTest, FullScreenPresentationHidesWhatItCovers) {
  auto root = std::make_shared<ViewController>();
  show(root);
  auto sheet = std::make_shared<ViewController>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
  root->present(sheet, false);
  // One line, for the sheet alone; a visible root would add a second.
  EXPECT_EQ(renderScreen(), "screen ViewController\n");
  // Takes the sheet away, so that the second half starts from the root alone.
  sheet->dismiss(false);
  auto overlay = std::make_shared<ViewController>();
  overlay->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
  root->present(overlay, false);
  // This style leaves the root visible, so both screens are listed, the lower one first.
  EXPECT_EQ(renderScreen(), "screen ViewController\nscreen ViewController\n");
}

}  // namespace
}  // namespace ui
