/*
 * Tests the Filter screen's cards, switch rows and add-link sheet as built views, by tapping their
 * controls and reading back styles, handler calls and recorded haptics. Cells come from their nibs
 * through load(), while the switch row and the sheet are constructed directly. The device
 * description and the haptic records belong to the fixture's device, so a test that depends on the
 * idiom sets it before it loads a cell.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Brenvik/Main/Filter/View/BVAddLinkView.h"
#include "Brenvik/Main/Filter/View/BVCardRightImgTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVCardTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVCardTopImgTableViewCell.h"
#include "Brenvik/Main/Filter/View/BVListSwitchView.h"
#include "Brenvik/Main/Filter/View/BVSpecialLangTableViewCell.h"
#include "Brenvik/Main/testing/AppScreenTest.h"
#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {
namespace {

class FilterCellsTest : public testing::AppScreenTest {
 protected:
  // Takes the first object of the nib as the cell. The result is null if that object is not a
  // Cell.
  template <class Cell>
  static std::shared_ptr<Cell> load(const std::shared_ptr<ui::Nib>& nib) {
    return std::dynamic_pointer_cast<Cell>(nib->instantiate().front());
  }
  // Changes a copy of the current description and sets it back, so the other device properties
  // keep their values.
  void setIdiom(device::Idiom idiom) {
    device::Description description = device_->description();
    description.idiom = idiom;
    device_->setDescription(description);
  }
  // Reduces the device's haptic records to their names, so that a test can compare both kind and
  // count.
  std::vector<std::string> haptics() const {
    std::vector<std::string> played;
    for (const device::Record& record : device_->records("haptic")) played.push_back(record.details["haptic"]);
    return played;
  }
};

TEST_F(FilterCellsTest, CardLayoutsConnectTheirOutletsAndStyleTheCard) {
  struct Case {
    std::shared_ptr<BVCardCell> cell;
    bool hasHelp;
  };
  // The cells are loaded anew inside the loop, after the idiom is set, because the expected title
  // size depends on it.
  for (device::Idiom idiom : {device::Idiom::phone, device::Idiom::pad}) {
    setIdiom(idiom);
    const std::vector<Case> cases = {
        {load<BVCardTableViewCell>(BVCardTableViewCell::nib()), true},
        {load<BVCardRightImgTableViewCell>(BVCardRightImgTableViewCell::nib()), true},
        {load<BVCardTopImgTableViewCell>(BVCardTopImgTableViewCell::nib()), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.cell->typeName());
      // Fatal, unlike most checks below, because the action button is dereferenced further down.
      ASSERT_NE(c.cell->actionBtn.lock(), nullptr);
      ASSERT_NE(c.cell->actionButtonWidth(), nullptr);
      EXPECT_NE(c.cell->actionBtnHeightConstraint.lock(), nullptr);
      for (const auto& outlet : {c.cell->imgView.lock(), c.cell->enableIconView.lock()}) EXPECT_NE(outlet, nullptr);
      // Having a help button is a matter of type: the left and right picture cards must derive
      // from BVHelpCardCell, and the top picture card must not.
      EXPECT_EQ(dynamic_cast<BVHelpCardCell*>(c.cell.get()) != nullptr, c.hasHelp);
      EXPECT_EQ(c.cell->layer().cornerRadius, 10);
      EXPECT_TRUE(c.cell->clipsToBounds());
      const std::shared_ptr<ui::Button> action = c.cell->actionBtn.lock();
      // A radius of half the height makes the ends semicircles; a height of 35, for example, needs
      // 17.5.
      EXPECT_EQ(action->layer().cornerRadius, action->frame().height() / 2) << "pill-shaped";
      EXPECT_EQ(c.cell->mainTitleLbl.lock()->font(),
                ui::Font::systemFont(idiom == device::Idiom::pad ? 28 : 23, ui::FontWeight::semibold));
    }
  }
}

// Covers two rules of the card's handlers: a tap without a handler does nothing, and setting a
// handler replaces the earlier one instead of adding to it.
TEST_F(FilterCellsTest, CardButtonsRunTheLatestHandlerOrNothing) {
  auto cell = load<BVCardTableViewCell>(BVCardTableViewCell::nib());
  cell->disableBtn.lock()->tap();  // nothing installed
  cell->helpButton.lock()->tap();
  std::vector<std::string> ran;
  cell->setActionBtnTapActionHandler([&] { ran.push_back("first"); });
  // Replaces the handler above, so "first" must not appear in the expected list.
  cell->setActionBtnTapActionHandler([&] { ran.push_back("action"); });
  cell->setDisableBtnTapActionHandler([&] { ran.push_back("disable"); });
  cell->setHelpBtnTapActionHandler([&] { ran.push_back("help"); });
  cell->actionBtn.lock()->tap();
  cell->disableBtn.lock()->tap();
  cell->helpButton.lock()->tap();
  EXPECT_EQ(ran, (std::vector<std::string>{"action", "disable", "help"}));
}

TEST_F(FilterCellsTest, ListSwitchRowPlaysTheSelectionHapticAtTouchDown) {
  auto row = std::make_shared<BVListSwitchView>();
  std::vector<bool> seenAtTouchDown;
  // Looks at the haptic log at the moment the value changes. A true entry means that the haptic
  // had been recorded by then, which puts it at touch-down and not at the change.
  row->onOff()->addAction([&](ui::Control&) { seenAtTouchDown.push_back(!haptics().empty()); },
                          ui::ControlEvent::valueChanged);
  row->onOff()->tap();
  EXPECT_EQ(haptics(), std::vector<std::string>{"selection"});
  EXPECT_EQ(seenAtTouchDown, std::vector<bool>{true}) << "before the value changed";
  EXPECT_EQ(row->titleLabel()->font(), ui::Font::systemFont(16));
  EXPECT_EQ(row->onOff()->onTintColor()->dark(), ui::Color::systemGreen().dark());
}

TEST_F(FilterCellsTest, LanguageRowReportsSwitchesToItsHandler) {
  auto cell = load<BVSpecialLangTableViewCell>(BVSpecialLangTableViewCell::nib());
  std::shared_ptr<ui::Switch> control = cell->switchButton.lock();
  ASSERT_NE(control, nullptr);
  // Nobody hears this tap, but it still turns the switch on. That is why the next two taps report
  // false and then true, and why three haptics are expected for two reported changes.
  control->tap();  // no handler yet
  std::vector<bool> heard;
  cell->setSwitchValueChangedHandler([&](bool isOn) { heard.push_back(isOn); });
  control->tap();
  control->tap();
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  EXPECT_EQ(haptics().size(), 3u) << "a selection tick at each touch";
  // Selecting the row must leave the switch at its reduced scale and the subtitle in its grey.
  cell->setSelected(true, false);
  EXPECT_EQ(control->transform(), ui::AffineTransform::scale(0.85, 0.85));
  EXPECT_EQ(cell->subTitleLabel.lock()->textColor(), hollin::UIColor(0x9B9B9B, 1.0));
}

TEST_F(FilterCellsTest, AddSheetFollowsTheAppearanceAndStartsWithAddOff) {
  auto sheet = std::make_shared<BVAddLinkView>();
  EXPECT_FALSE(sheet->addButton()->isEnabled());
  EXPECT_EQ(sheet->backgroundView()->backgroundColor(), ui::Color::black().withAlphaComponent(0.4));
  EXPECT_EQ(sheet->contentLabel()->numberOfLines(), 0);
  EXPECT_EQ(sheet->wrapper()->layer().cornerRadius, 24);
  // Only the two top corners are rounded, as suits a sheet that rises from the bottom edge.
  EXPECT_EQ(sheet->wrapper()->layer().maskedCorners, static_cast<unsigned>(ui::kMinXMinYCorner | ui::kMaxXMinYCorner));
  // The expected colour has a single value for both appearances, so taking its light() still
  // checks the sheet's dark variant.
  EXPECT_EQ(sheet->wrapper()->backgroundColor()->resolved(ui::UserInterfaceStyle::dark),
            hollin::UIColor(0x090A1E, 1.0).light());
  EXPECT_EQ(sheet->titleLabel()->textColor().resolved(ui::UserInterfaceStyle::dark), ui::Color::whiteColor().light());
  EXPECT_EQ(sheet->textFieldView()->backgroundColor()->resolved(ui::UserInterfaceStyle::light),
            hollin::UIColor(0xF7F7F7, 1.0).light());
  const std::vector<std::shared_ptr<ui::View>> card = {sheet->headerView(), sheet->textFieldView(),
                                                       sheet->contentLabel()};
  // Compares the whole list, so an extra subview or a different order fails too.
  EXPECT_EQ(sheet->wrapper()->subviews(), card);
}

}  // namespace
}  // namespace brenvik
