/*
 * Creates the six views of a switch card, adds them to the caller's content view and lays them out
 * with constraints, then returns them so the caller can fill them. The constraints form chains:
 * the icon is pinned to the card's corner, the switch and the title hang on the icon, the on/off
 * word on the switch and the description on the title. Moving or resizing the icon therefore
 * shifts everything but the background.
 */
#include "Brenvik/Main/Home/View/SwitchCardLayout.h"

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {
namespace {

// Shared by the icon, the switch and both text lines, so that their outer edges line up.
constexpr double kTileMargin = 12;

// White text whose strength comes only from alpha; text too wide for its label shrinks instead of
// being cut.
std::shared_ptr<ui::Label> cardLabel(double size, ui::FontWeight weight, double alpha) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFont(size, weight));
  label->setTextColor(ui::Color::whiteColor().withAlphaComponent(alpha));
  label->setTextAlignment(ui::TextAlignment::left);
  label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

}  // namespace

SwitchCardViews buildSwitchCard(ui::View& contentView, const SwitchCardMetrics& metrics) {
  SwitchCardViews views{
      std::make_shared<ui::ImageView>(),
      std::make_shared<ui::ImageView>(),
      cardLabel(metrics.titleSize, ui::FontWeight::semibold, 1),
      cardLabel(metrics.subtitleSize, ui::FontWeight::regular, 0.8),
      cardLabel(metrics.onOffSize, ui::FontWeight::medium, 1),
      std::make_shared<ui::Switch>(),
  };
  views.background->setContentMode(ui::ContentMode::scaleAspectFill);
  views.icon->setContentMode(ui::ContentMode::scaleAspectFit);
  views.subtitle->setNumberOfLines(2);
  // All views have to be in the content view before the constraints below refer to it and to each
  // other. The background leads the list so that the rest lie over it.
  hollin::addSubviews(contentView, {views.background, views.icon, views.title, views.subtitle, views.onOff,
                                    views.control});

  views.background->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  views.icon->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().top().equalToSuperview().inset(kTileMargin);
    make.width().height().equalTo(metrics.iconSide);
  });
  views.control->makeConstraints([&](ui::ConstraintMaker& make) {
    make.right().equalToSuperview().inset(kTileMargin);
    make.centerY().equalTo(views.icon->centerYAnchor());
  });
  views.onOff->makeConstraints([&](ui::ConstraintMaker& make) {
    // The offset is negative because the word ends to the left of the switch, 6 before its edge.
    make.right().equalTo(views.control->leftAnchor()).offset(-6);
    make.centerY().equalTo(views.control->centerYAnchor());
  });
  views.title->makeConstraints([&](ui::ConstraintMaker& make) {
    // With an icon side of 30 the title starts at 12 + 30 + 8 = 50 from the card's top.
    make.top().equalTo(views.icon->bottomAnchor()).offset(8);
    make.left().right().equalToSuperview().inset(kTileMargin);
  });
  views.subtitle->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(views.title->bottomAnchor()).offset(4);
    make.left().right().equalToSuperview().inset(kTileMargin);
  });
  return views;
}

}  // namespace brenvik
