/*
 * Checks an alert card in two ways: built on its own and inspected as a view tree, or presented
 * over the root screen and tapped. The fixture puts up the root screen before a test body runs,
 * presents cards on it, and reads the reported click events back from the app's log file. Tests
 * that tap keep no strong reference to the card, so the presentation decides how long it lives;
 * tests of contents, layout and colours own the card themselves. Handlers append to a local list,
 * which shows both which of them ran and how often.
 */
#include "Brenvik/Common/MPCommonAlert.h"

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Brenvik/testing/InstalledAppTest.h"
#include "platform/ui/Driver.h"

namespace brenvik {
namespace {

using ::testing::ElementsAre;

// A view without an image gives empty text, so a missing image can be compared like a name instead
// of being dereferenced.
std::string imageName(const ui::ImageView& view) { return view.image() ? view.image()->name() : ""; }

// Descriptions come view by view, and within a view in the order its constraints are stored. A
// caller that compares with ElementsAre therefore fixes both orders.
std::vector<std::string> constraintsOf(const std::vector<std::shared_ptr<ui::View>>& views) {
  std::vector<std::string> descriptions;
  for (const auto& view : views) {
    for (const auto& constraint : view->constraints()) descriptions.push_back(constraint->description());
  }
  return descriptions;
}

// root_ and device_ come from the base fixture. Cards are presented from root_, and the log is
// looked up under the library folder of device_.
class MPCommonAlertTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override { showRootScreen(); }

  // Presents a card of the item, keeping no reference to it here.
  std::weak_ptr<MPCommonAlert> present(MPCommonAlertItem item,
                                       std::function<void(MPCommonAlert&)> configure = nullptr) {
    // The local pointer ends with this function and the caller gets a weak one, so after the
    // return nothing in the fixture owns the card. The expired() check of the close test depends
    // on that.
    auto card = std::make_shared<MPCommonAlert>(std::move(item));
    // Handlers are set before the card is presented, so they are in place for the first tap. An
    // empty function, the default, is skipped.
    if (configure) configure(*card);
    root_->present(card, true);
    return card;
  }
  // Null when nothing is presented and also when the presented controller is of another type,
  // since the cast then fails. The result is a strong pointer: one kept in a variable would hold
  // the card alive past its dismissal.
  std::shared_ptr<MPCommonAlert> shownCard() const {
    return std::dynamic_pointer_cast<MPCommonAlert>(root_->presentedViewController());
  }
  // The click events reported so far, as the tracking facade logs them: "otherClickEvent, label: 关闭".
  std::vector<std::string> reportedEvents() const {
    static constexpr std::string_view kMark = "[DEBUG] 事件统计: ";
    std::vector<std::string> events;
    // The file is read from its start at each call, so the result covers all events logged so far.
    // If it can't be opened, the loop reads no line and the list is empty.
    std::ifstream in(device_->libraryPath() / "Logs" / "debug.log");
    for (std::string line; std::getline(in, line);) {
      size_t start = line.find(kMark);
      // Whatever precedes the mark on the line is dropped, and lines without the mark are passed
      // over, so other log output doesn't disturb the comparison.
      if (start != std::string::npos) events.push_back(line.substr(start + kMark.size()));
    }
    return events;
  }
  // Edits a copy and sets it back whole, so fields that the change doesn't touch keep their
  // values.
  void changeDevice(const std::function<void(device::Description&)>& change) {
    device::Description description = device_->description();
    change(description);
    device_->setDescription(description);
  }
};

// Runs 3 switch values times 32 field sets, 96 items in all, so that a field which wrongly depends
// on another one shows up.
TEST_F(MPCommonAlertTest, ContentsFollowEveryCombinationOfItemFields) {
  const std::optional<bool> kDiscountSwitches[] = {std::nullopt, false, true};
  for (std::optional<bool> isShowDiscount : kDiscountSwitches) {
    // Each bit of `fields` stands for one optional field: 5 is 1 + 4, an item with a discount and
    // a title but no image, detail text or button title.
    for (int fields = 0; fields < 32; ++fields) {
      SCOPED_TRACE("isShowDiscount " + (isShowDiscount ? std::to_string(*isShowDiscount) : "absent") + ", fields " +
                   std::to_string(fields));
      MPCommonAlertItem item;
      item.isShowDiscount = isShowDiscount;
      if (fields & 1) item.discount = "-50%";
      if (fields & 2) item.bgImg = ui::Image::named("Banner");
      if (fields & 4) item.title = "限时优惠";
      if (fields & 8) item.detailText = "全部功能五折";
      if (fields & 16) item.actionButtonTitle = "立即更新";

      auto card = std::make_shared<MPCommonAlert>(item);
      // The card is not presented here, so its view has to be loaded explicitly before the
      // subviews are read.
      card->loadViewIfNeeded();

      // An empty optional compares unequal to true, so an absent switch expects a hidden badge
      // just as false does.
      EXPECT_EQ(card->titleTrailImageV()->isHidden(), isShowDiscount != true);
      EXPECT_EQ(imageName(*card->titleTrailImageV()), "Alert_DiscountBg");
      // The text is expected even while the badge is hidden: the switch governs visibility, not
      // content.
      EXPECT_EQ(card->discountLabel()->text(), item.discount.value_or(""));
      EXPECT_EQ(imageName(*card->bgImageV()), item.bgImg ? "Banner" : "");
      EXPECT_EQ(card->titleLabel()->text(), item.title.value_or(""));
      // Attributed text has to exist even for an item without detail text. The assertion stops the
      // test here because the next line dereferences it.
      ASSERT_TRUE(card->detailLabel()->attributedText().has_value());
      EXPECT_EQ(card->detailLabel()->attributedText()->string(), item.detailText.value_or(""));
      // Compared with the optional itself, without value_or(""): an absent title has to read as
      // absent, not as empty text.
      EXPECT_EQ(card->knowDetailButton()->title(ui::ControlStateBit::normal), item.actionButtonTitle);
    }
  }
}

TEST_F(MPCommonAlertTest, CardIsBuiltAndLaidOutAsDesigned) {
  auto card = std::make_shared<MPCommonAlert>(MPCommonAlertItem{true, "8折", nullptr, "限时优惠", "全部功能五折", "立即更新"});
  ui::View& view = *card->view();

  EXPECT_EQ(card->modalPresentationStyle(), ui::ModalPresentationStyle::custom);
  EXPECT_EQ(view.backgroundColor(), ui::Color::black().withAlphaComponent(0.7));
  ASSERT_THAT(view.subviews(), ElementsAre(card->containerView()));
  EXPECT_THAT(card->containerView()->subviews(),
              ElementsAre(card->bgImageV(), card->titleLabel(), card->titleTrailImageV(), card->detailLabel(),
                          card->knowDetailButton(), card->closeButton()));
  EXPECT_THAT(card->titleTrailImageV()->subviews(), ElementsAre(card->discountLabel()));
  EXPECT_EQ(card->closeButton()->image(ui::ControlStateBit::normal)->name(), "Alert_Close");
  EXPECT_EQ(card->titleLabel()->numberOfLines(), 0);
  EXPECT_EQ(card->titleLabel()->font(), ui::Font::systemFont(17, ui::FontWeight::semibold));
  EXPECT_EQ(card->detailLabel()->numberOfLines(), 0);
  // The whole style is compared, so fields not set here must keep their defaults in the card too.
  // Equal minimum and maximum heights pin the line height at 28.
  ui::ParagraphStyle paragraph;
  paragraph.minimumLineHeight = 28;
  paragraph.maximumLineHeight = 28;
  paragraph.lineSpacing = 0.1;
  paragraph.lineBreakMode = ui::LineBreakMode::byWordWrapping;
  paragraph.alignment = ui::TextAlignment::center;
  EXPECT_EQ(card->detailLabel()->attributedText()->attributes().font, ui::Font::systemFont(15));
  EXPECT_EQ(card->detailLabel()->attributedText()->attributes().paragraphStyle, paragraph);
  // Half of the button's height of 40, which makes its ends semicircles.
  EXPECT_EQ(card->knowDetailButton()->layer().cornerRadius, 20);

  // Constraint descriptions name a view by its type and identifier. Without identifiers the three
  // labels could not be told apart in the expected text.
  view.setAccessibilityIdentifier("screen");
  card->containerView()->setAccessibilityIdentifier("card");
  card->closeButton()->setAccessibilityIdentifier("close");
  card->bgImageV()->setAccessibilityIdentifier("header");
  card->titleTrailImageV()->setAccessibilityIdentifier("badge");
  card->discountLabel()->setAccessibilityIdentifier("discount");
  card->titleLabel()->setAccessibilityIdentifier("title");
  card->detailLabel()->setAccessibilityIdentifier("detail");
  card->knowDetailButton()->setAccessibilityIdentifier("action");
  // The views are listed in the order of the expected lines. Measured from the card's top, the
  // title spans 165 (150 + 15) to 193, and the button 320 to 360 (380 - 20). The detail text thus
  // runs from 193 to 322, two points past the button's top edge.
  EXPECT_THAT(constraintsOf({card->containerView(), card->closeButton(), card->bgImageV(), card->titleTrailImageV(),
                             card->discountLabel(), card->titleLabel(), card->detailLabel(), card->knowDetailButton()}),
              ElementsAre("View#card.width == 280", "View#card.height == 380",
                          "View#card.centerX == View#screen.centerX", "View#card.centerY == View#screen.centerY",
                          "Button#close.top == View#card.top + 15", "Button#close.right == View#card.right - 15",
                          "Button#close.height == 20", "Button#close.width == 20",
                          "ImageView#header.left == View#card.left", "ImageView#header.right == View#card.right",
                          "ImageView#header.top == View#card.top", "ImageView#header.height == 150",
                          "ImageView#badge.centerX == Label#title.right",
                          "ImageView#badge.top == ImageView#header.bottom + 9", "ImageView#badge.width == 53",
                          "ImageView#badge.height == 20", "Label#discount.centerX == ImageView#badge.centerX",
                          "Label#discount.centerY == ImageView#badge.centerY",
                          "Label#title.top == ImageView#header.bottom + 15", "Label#title.height == 28",
                          "Label#title.centerX == View#card.centerX", "Label#detail.top == Label#title.bottom",
                          "Label#detail.bottom == Button#action.top + 2", "Label#detail.left == View#card.left + 10",
                          "Label#detail.right == View#card.right - 10", "Button#action.centerX == View#card.centerX",
                          "Button#action.width == 160", "Button#action.height == 40",
                          "Button#action.bottom == View#card.bottom - 20"));
}

TEST_F(MPCommonAlertTest, ColoursFollowTheAppearanceOnEverySystem) {
  for (const char* osVersion : {"17.4", "12.5"}) {
    SCOPED_TRACE(osVersion);
    // The version is changed before the card is made, so the card picks its colours under that
    // system. Dark mode arrived with iOS 13, so the two versions lie on either side of it.
    changeDevice([&](device::Description& d) { d.osVersion = osVersion; });
    auto card = std::make_shared<MPCommonAlert>(MPCommonAlertItem{});
    card->loadViewIfNeeded();
    const ui::Color& background = *card->containerView()->backgroundColor();
    const ui::Color& body = *card->detailLabel()->attributedText()->attributes().foregroundColor;
    EXPECT_EQ(background.resolved(ui::UserInterfaceStyle::light), ui::Color::hex(0xFFFFFF).light());
    // The expected colour is a single fixed one, so its light() value serves for the dark style as
    // well.
    EXPECT_EQ(background.resolved(ui::UserInterfaceStyle::dark), ui::Color::hex(0x1B1C1E).light());
    EXPECT_EQ(body.resolved(ui::UserInterfaceStyle::light), ui::Color::hex(0x555555).light());
    EXPECT_EQ(body.resolved(ui::UserInterfaceStyle::dark), ui::Color::hex(0xFFFFFF).light());
    EXPECT_EQ(card->titleLabel()->textColor(), ui::Color::hex(0x0EC2BD));
    EXPECT_EQ(card->knowDetailButton()->backgroundColor(), ui::Color::hex(0x0EC2BD));
  }
}

TEST_F(MPCommonAlertTest, CloseReportsDismissesThenRunsTheHandler) {
  std::vector<std::string> events;
  std::weak_ptr<MPCommonAlert> card =
      present(MPCommonAlertItem{true, "8折", nullptr, "限时优惠", "全部功能五折", "立即更新"}, [&](MPCommonAlert& c) {
        // Set so that a close tap which wrongly ran the action would add a second entry to the
        // list.
        c.setActionButtonDidTapped([&] { events.push_back("action"); });
        // Records whether a card is still presented at the moment of the call; plain "handler"
        // proves that the dismissal came first.
        c.setDismissHandler([&] { events.push_back(shownCard() ? "handler, card shown" : "handler"); });
      });

  ui::driver::tap("Alert_Close");

  EXPECT_THAT(events, ElementsAre("handler"));
  EXPECT_THAT(reportedEvents(), ElementsAre("otherClickEvent, label: 关闭"));
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_TRUE(card.expired()) << "the presentation was its only owner";
}

TEST_F(MPCommonAlertTest, ActionReportsAndLeavesTheCardToTheAction) {
  std::vector<std::string> events;
  present(MPCommonAlertItem{std::nullopt, std::nullopt, nullptr, "新版本", "修复问题", "立即更新"}, [&](MPCommonAlert& c) {
    c.setActionButtonDidTapped([&] { events.push_back("action"); });
    c.setDismissHandler([&] { events.push_back("handler"); });
  });

  ui::driver::tap("立即更新");
  // The tap neither dismisses the card nor runs the dismiss handler; closing is up to the action.
  EXPECT_THAT(events, ElementsAre("action"));
  EXPECT_NE(shownCard(), nullptr);

  // Replaces the closure while the card is on screen, for the next tap. It looks the card up when
  // it runs: a captured strong pointer would make the card own itself.
  shownCard()->setActionButtonDidTapped([this, &events] {
    events.push_back("dismissing action");
    shownCard()->dismiss(true);
  });
  ui::driver::tap("立即更新");

  // No "handler" entry appears although the card is gone: dismissing it from the action doesn't
  // run the dismiss handler.
  EXPECT_THAT(events, ElementsAre("action", "dismissing action"));
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_THAT(reportedEvents(), ElementsAre("otherClickEvent, label: 立即更新", "otherClickEvent, label: 立即更新"));
}

// No closure is set at all, so the tap must cope with an empty one, still report the click and
// leave the card up.
TEST_F(MPCommonAlertTest, ActionWithoutClosureOnlyReports) {
  present(MPCommonAlertItem{std::nullopt, std::nullopt, nullptr, "新版本", "修复问题", "立即更新"});
  ui::driver::tap("立即更新");
  EXPECT_NE(shownCard(), nullptr);
  EXPECT_THAT(reportedEvents(), ElementsAre("otherClickEvent, label: 立即更新"));
}

}  // namespace
}  // namespace brenvik
