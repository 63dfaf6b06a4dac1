/*
 * Checks the card from its item to the screen: the views it builds, their constraints and colours,
 * the drawn screen and what the two buttons run. Tests that look at views alone create a card and
 * load its view, while those that need a tap or a drawn screen present it over the root screen.
 * Presented cards are held weakly here, so an expired pointer after dismissal shows that neither a
 * closure nor a button target keeps the card alive.
 */
#include "Corvilo/Classes/MCommonAlert.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Corvilo/Classes/testing/CorviloTest.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Renderer.h"

namespace corvilo {
namespace {

using ::testing::ElementsAre;
using testing::imageName;

// Keeps the order of the given views and, within a view, the order in which its constraints are
// stored. Reordering the lines of a layout method therefore changes the result, even if the layout
// stays the same.
std::vector<std::string> constraintsOf(const std::vector<std::shared_ptr<ui::View>>& views) {
  std::vector<std::string> descriptions;
  for (const auto& view : views) {
    for (const auto& constraint : view->constraints()) descriptions.push_back(constraint->description());
  }
  return descriptions;
}

class MCommonAlertTest : public testing::CorviloTest {
 protected:
  // present() goes through the root screen, so it has to be there before a test begins.
  void SetUp() override { showRootScreen(); }

  // Presents a card of the item, keeping no reference to it here.
  std::weak_ptr<MCommonAlert> present(MCommonAlertItem item, std::function<void(MCommonAlert&)> configure = nullptr) {
    auto card = std::make_shared<MCommonAlert>(std::move(item));
    // Runs before the presentation, so the handlers are in place before a button can be tapped.
    if (configure) configure(*card);
    root_->present(card, true);
    // Returned as a weak pointer: the local owner ends here and leaves the card to the
    // presentation.
    return card;
  }
};

// Bits 0 to 4 of the counter switch the five fields, so 0 to 31 covers all 2^5 = 32 combinations.
// For example 5 = 1 + 4 sets discount and title, which gives the discount header, a visible badge
// and a title offset of 30.
TEST_F(MCommonAlertTest, ContentsFollowEveryCombinationOfItemFields) {
  for (int fields = 0; fields < 32; ++fields) {
    SCOPED_TRACE("fields " + std::to_string(fields));
    MCommonAlertItem item;
    if (fields & 1) item.discount = "-50%";
    if (fields & 2) item.bgImg = ui::Image::named("Banner");
    if (fields & 4) item.title = "标题";
    if (fields & 8) item.detailText = "正文";
    if (fields & 16) item.actionButtonTitle = "好";
    const bool discount = item.discount.has_value();

    auto card = std::make_shared<MCommonAlert>(item);
    // Loading runs viewDidLoad, which makes the constraints checked below; the accessors alone
    // would build the views without them.
    card->loadViewIfNeeded();

    EXPECT_EQ(imageName(*card->bgImageV()), item.bgImg ? "Banner" : discount ? "Alert_DiscountBg" : "Alert_Update");
    EXPECT_EQ(card->titleTrailImageV()->isHidden(), !discount);
    EXPECT_EQ(card->discountLabel()->text(), item.discount.value_or(""));
    EXPECT_EQ(card->titleLabel()->text(), item.title.value_or(""));
    // Set even when the item has no detail text. Fatal, because the next line reads through the
    // optional.
    ASSERT_TRUE(card->textView()->attributedText().has_value());
    EXPECT_EQ(card->textView()->attributedText()->string(), item.detailText.value_or(""));
    // Compared as an optional: a missing button title stays missing, whereas the label texts above
    // become empty.
    EXPECT_EQ(card->knowDetailButton()->title(ui::ControlStateBit::normal), item.actionButtonTitle);
    ASSERT_FALSE(card->titleLabel()->constraints().empty());
    // The offset below the header is the first constraint layoutViews() gives the title, so adding
    // another before it would break this check.
    EXPECT_EQ(card->titleLabel()->constraints().front()->constant(), discount ? 30 : 20);
  }
}

TEST_F(MCommonAlertTest, CardIsBuiltAndLaidOutAsDesigned) {
  auto card = std::make_shared<MCommonAlert>(MCommonAlertItem{"8折", nullptr, "标题", "正文", "好"});
  // Asking for the view loads it, so everything checked below is built and laid out although the
  // card is not presented.
  ui::View& view = *card->view();

  EXPECT_EQ(card->modalPresentationStyle(), ui::ModalPresentationStyle::custom);
  EXPECT_EQ(card->modalTransitionStyle(), ui::ModalTransitionStyle::crossDissolve);
  EXPECT_EQ(view.backgroundColor(), ui::Color::black().withAlphaComponent(0.7));
  ASSERT_THAT(view.subviews(), ElementsAre(card->containerView()));
  // The order matters, since later siblings lie above earlier ones: the mask over the text, the
  // close button over the header.
  EXPECT_THAT(card->containerView()->subviews(),
              ElementsAre(card->bgImageV(), card->titleLabel(), card->titleTrailImageV(), card->textView(),
                          card->textVMaskImageV(), card->knowDetailButton(), card->closeButton()));
  EXPECT_THAT(card->titleTrailImageV()->subviews(), ElementsAre(card->discountLabel()));

  EXPECT_EQ(card->containerView()->layer().cornerRadius, 10);
  EXPECT_TRUE(card->containerView()->clipsToBounds());
  EXPECT_EQ(card->closeButton()->image(ui::ControlStateBit::normal)->name(), "Alert_Close");
  EXPECT_EQ(card->bgImageV()->contentMode(), ui::ContentMode::scaleAspectFill);
  EXPECT_EQ(card->titleLabel()->numberOfLines(), 2);
  EXPECT_TRUE(card->titleLabel()->adjustsFontSizeToFitWidth());
  EXPECT_EQ(card->titleLabel()->font(), ui::Font::systemFont(17, ui::FontWeight::semibold));
  EXPECT_EQ(imageName(*card->titleTrailImageV()), "Alert_FlagBg");
  EXPECT_EQ(card->discountLabel()->font(), ui::Font::systemFont(10, ui::FontWeight::semibold));
  EXPECT_EQ(card->discountLabel()->textColor(), ui::Color::whiteColor());
  EXPECT_FALSE(card->textView()->isEditable());
  EXPECT_FALSE(card->textView()->isSelectable());
  ui::ParagraphStyle paragraph;
  paragraph.lineSpacing = 5;
  paragraph.alignment = ui::TextAlignment::left;
  EXPECT_EQ(card->textView()->attributedText()->attributes().font, ui::Font::systemFont(15));
  EXPECT_EQ(card->textView()->attributedText()->attributes().paragraphStyle, paragraph);
  EXPECT_EQ(imageName(*card->textVMaskImageV()), "Alert_Mask");
  EXPECT_EQ(card->knowDetailButton()->titleColor(ui::ControlStateBit::normal), ui::Color::whiteColor());
  EXPECT_EQ(card->knowDetailButton()->titleLabel()->font(), ui::Font::systemFont(16));
  // Half the button's height of 40, which gives it round ends.
  EXPECT_EQ(card->knowDetailButton()->layer().cornerRadius, 20);

  // The constraint descriptions name views by these identifiers, so they have to be set before the
  // descriptions are read. Without them the two labels, or the three image views, could not be
  // told apart.
  view.setAccessibilityIdentifier("screen");
  card->containerView()->setAccessibilityIdentifier("card");
  card->closeButton()->setAccessibilityIdentifier("close");
  card->bgImageV()->setAccessibilityIdentifier("header");
  card->titleTrailImageV()->setAccessibilityIdentifier("badge");
  card->discountLabel()->setAccessibilityIdentifier("discount");
  card->titleLabel()->setAccessibilityIdentifier("title");
  card->textView()->setAccessibilityIdentifier("detail");
  card->textVMaskImageV()->setAccessibilityIdentifier("mask");
  card->knowDetailButton()->setAccessibilityIdentifier("action");
  // The heights add up from the bottom: in a card of 380 the action button's top is at 380 - 20 -
  // 40 = 320, and the detail text ends 8 above it at 312. A right inset of 16 appears here as -
  // 16.
  EXPECT_THAT(constraintsOf({card->containerView(), card->closeButton(), card->bgImageV(), card->titleTrailImageV(),
                             card->discountLabel(), card->titleLabel(), card->textView(), card->textVMaskImageV(),
                             card->knowDetailButton()}),
              ElementsAre("View#card.width == 280", "View#card.height == 380",
                          "View#card.centerX == View#screen.centerX", "View#card.centerY == View#screen.centerY",
                          "Button#close.top == View#card.top + 15", "Button#close.right == View#card.right - 15",
                          "Button#close.height == 15", "Button#close.width == 15",
                          "ImageView#header.left == View#card.left", "ImageView#header.right == View#card.right",
                          "ImageView#header.top == View#card.top", "ImageView#header.height == 150",
                          "ImageView#badge.centerX == Label#title.right",
                          "ImageView#badge.top == ImageView#header.bottom + 9", "ImageView#badge.width == 53",
                          "ImageView#badge.height == 20", "Label#discount.centerX == ImageView#badge.centerX",
                          "Label#discount.centerY == ImageView#badge.centerY",
                          "Label#title.top == ImageView#header.bottom + 30", "Label#title.centerX == View#card.centerX",
                          "Label#title.left == View#card.left + 16", "Label#title.right == View#card.right - 16",
                          "TextView#detail.top == Label#title.bottom + 5",
                          "TextView#detail.bottom == Button#action.top - 8",
                          "TextView#detail.left == View#card.left + 16",
                          "TextView#detail.right == View#card.right - 16",
                          "ImageView#mask.height == 25", "ImageView#mask.left == TextView#detail.left",
                          "ImageView#mask.right == TextView#detail.right",
                          "ImageView#mask.bottom == TextView#detail.bottom",
                          "Button#action.centerX == View#card.centerX", "Button#action.width == 160",
                          "Button#action.height == 40", "Button#action.bottom == View#card.bottom - 20"));
}

// Indentation shows nesting, so the discount text stands one level below its badge. Without a
// discount both are missing from the drawing, although they remain in the view tree, and the
// header image changes.
TEST_F(MCommonAlertTest, ScreenShowsTheCardOverTheScreenBeneath) {
  // Gives the root screen something to draw, which proves that it stays visible beneath the card.
  auto label = std::make_shared<ui::Label>();
  label->setText("主屏幕");
  root_->view()->addSubview(label);
  present(MCommonAlertItem{"8折", nullptr, "标题", "正文", "好"});

  EXPECT_EQ(ui::renderScreen(),
            "screen ViewController\n"
            "  label \"主屏幕\"\n"
            "screen MCommonAlert\n"
            "  image Alert_DiscountBg\n"
            "  label \"标题\"\n"
            "  image Alert_FlagBg\n"
            "    label \"8折\"\n"
            "  text \"正文\"\n"
            "  image Alert_Mask\n"
            "  button \"好\"\n"
            "  button [Alert_Close]\n");

  // The first card has to go before the root screen presents the second.
  ui::driver::tap("Alert_Close");
  present(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"});
  EXPECT_EQ(ui::renderScreen(),
            "screen ViewController\n"
            "  label \"主屏幕\"\n"
            "screen MCommonAlert\n"
            "  image Alert_Update\n"
            "  label \"标题\"\n"
            "  text \"正文\"\n"
            "  image Alert_Mask\n"
            "  button \"好\"\n"
            "  button [Alert_Close]\n");
}

// The dark pair needs system 13.0 or later: on 12.5 a dark appearance still gives the white
// background and the 0x555555 detail text. The tint 0x0EC2BD of title and button is the same in
// all four cases.
TEST_F(MCommonAlertTest, ColoursFollowTheAppearanceFromSystemThirteen) {
  struct Case {
    const char* osVersion;
    device::Appearance appearance;
    uint32_t background;
    uint32_t detail;
  };
  const Case cases[] = {
      {"17.4", device::Appearance::light, 0xFFFFFF, 0x555555},
      {"17.4", device::Appearance::dark, 0x1B1C1E, 0xFFFFFF},
      {"13.0", device::Appearance::dark, 0x1B1C1E, 0xFFFFFF},
      {"12.5", device::Appearance::dark, 0xFFFFFF, 0x555555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.osVersion) + (c.appearance == device::Appearance::dark ? " dark" : " light"));
    changeDevice([&](device::Description& d) { d.osVersion = c.osVersion; });
    auto card = std::make_shared<MCommonAlert>(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"});
    card->loadViewIfNeeded();
    // Changed after the view is loaded, so the colours have to follow the appearance and cannot be
    // fixed when the card is built.
    changeDevice([&](device::Description& d) { d.appearance = c.appearance; });

    // Both sides are resolved before comparing, because a dynamic colour has a definite value just
    // for the current appearance.
    EXPECT_EQ(card->containerView()->backgroundColor()->resolved(), ui::Color::hex(c.background).resolved());
    EXPECT_EQ(card->textView()->attributedText()->attributes().foregroundColor->resolved(),
              ui::Color::hex(c.detail).resolved());
    EXPECT_EQ(card->titleLabel()->textColor().resolved(), ui::Color::hex(0x0EC2BD).resolved());
    EXPECT_EQ(card->knowDetailButton()->backgroundColor()->resolved(), ui::Color::hex(0x0EC2BD).resolved());
  }
}

// Expects a single event: the action sees the card still on screen, and the dismiss handler stays
// silent although it is set.
TEST_F(MCommonAlertTest, ActionRunsWhileTheCardIsShownThenTheCardGoes) {
  // Declared before the card because the closures refer to it and must not outlive it.
  std::vector<std::string> events;
  std::weak_ptr<MCommonAlert> card = present(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"},
                                             [&](MCommonAlert& c) {
                                               c.setActionButtonDidTapped([&] {
                                                 // The recorded text tells whether a card was on
                                                 // screen at the moment of the call.
                                                 events.push_back(shownCard() ? "action, card shown" : "action");
                                               });
                                               c.setDismissHandler([&] { events.push_back("dismiss handler"); });
                                             });

  ui::driver::tap("好");

  EXPECT_THAT(events, ElementsAre("action, card shown"));
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_TRUE(card.expired()) << "the presentation was its only owner";
}

// The opposite order to the action button: the handler finds no card on screen any more, so it
// records the plain "handler", and the action that is also set does not run.
TEST_F(MCommonAlertTest, CloseDismissesThenRunsTheHandlerAndNeverTheAction) {
  std::vector<std::string> events;
  std::weak_ptr<MCommonAlert> card = present(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"},
                                             [&](MCommonAlert& c) {
                                               c.setActionButtonDidTapped([&] { events.push_back("action"); });
                                               c.setDismissHandler([&] {
                                                 events.push_back(shownCard() ? "handler, card shown" : "handler");
                                               });
                                             });

  ui::driver::tap("Alert_Close");

  EXPECT_THAT(events, ElementsAre("handler"));
  EXPECT_EQ(shownCard(), nullptr);
  EXPECT_TRUE(card.expired()) << "the presentation was its only owner";
}

// The handlers left unset are empty std::function objects. Calling one would throw
// std::bad_function_call, so the click methods have to test them first, and the card still has to
// go.
TEST_F(MCommonAlertTest, ButtonsWithoutClosuresOnlyDismiss) {
  for (const char* button : {"好", "Alert_Close"}) {
    SCOPED_TRACE(button);
    // Each tap dismisses its card, so each button gets a new one.
    present(MCommonAlertItem{std::nullopt, nullptr, "标题", "正文", "好"});
    ui::driver::tap(button);
    EXPECT_EQ(shownCard(), nullptr);
  }
}

}  // namespace
}  // namespace corvilo
