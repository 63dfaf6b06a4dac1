/*
 * Builds and places the common parts of an alert card. The make functions return configured views
 * that belong to no parent yet; the caller adds them to the card and then calls the layout
 * functions, whose constraints refer to the superview or to sibling views. Sizes are fixed in
 * points, so the parts fit together only as long as their numbers agree.
 */
#include "Corvilo/Classes/MAlertCardParts.h"

namespace corvilo::card {

void preparePresentation(ui::ViewController& card) {
  card.setModalPresentationStyle(ui::ModalPresentationStyle::custom);
  card.setModalTransitionStyle(ui::ModalTransitionStyle::crossDissolve);
}

// The alpha belongs to the colour, not to the view, so the card inside the view stays opaque.
void dimBackground(ui::View& view) { view.setBackgroundColor(ui::Color::black().withAlphaComponent(0.7)); }

std::shared_ptr<ui::View> makeContainerView(const ui::Color& background) {
  auto container = std::make_shared<ui::View>();
  container->setBackgroundColor(background);
  container->layer().cornerRadius = 10;
  // Without clipping, the header image, which spans the full width at the top, would cover the
  // rounded corners.
  container->setClipsToBounds(true);
  return container;
}

std::shared_ptr<ui::Button> makeCloseButton(std::shared_ptr<ui::Image> image) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setImage(std::move(image), ui::ControlStateBit::normal);
  return button;
}

std::shared_ptr<ui::ImageView> makeFillImageView(std::shared_ptr<ui::Image> image) {
  auto header = std::make_shared<ui::ImageView>(std::move(image));
  // Aspect fill scales the image until it covers the view, so one side can stick out; clipping
  // cuts that off.
  header->setClipsToBounds(true);
  header->setContentMode(ui::ContentMode::scaleAspectFill);
  return header;
}

std::shared_ptr<ui::ImageView> makeBadgeImageView(std::shared_ptr<ui::Image> image, bool hidden) {
  auto badge = std::make_shared<ui::ImageView>(std::move(image));
  badge->setContentMode(ui::ContentMode::scaleAspectFit);
  badge->setHidden(hidden);
  return badge;
}

std::shared_ptr<ui::Label> makeDiscountLabel(const std::optional<std::string>& discount) {
  auto label = std::make_shared<ui::Label>();
  // No discount becomes an empty text; hiding the badge is decided separately, through
  // makeBadgeImageView().
  label->setText(discount.value_or(""));
  label->setTextAlignment(ui::TextAlignment::center);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setTextColor(ui::Color::whiteColor());
  label->setFont(ui::Font::systemFont(10, ui::FontWeight::semibold));
  return label;
}

std::shared_ptr<ui::Button> makeActionButton(const std::optional<std::string>& title, const ui::Color& background) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setBackgroundColor(background);
  button->setTitle(title, ui::ControlStateBit::normal);
  button->setTitleColor(ui::Color::whiteColor(), ui::ControlStateBit::normal);
  button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
  button->titleLabel()->setFont(ui::Font::systemFont(16));
  // Half of the 40 points that layoutActionButton() gives as height, which makes the ends full
  // half circles. Change both together.
  button->layer().cornerRadius = 20;
  button->setClipsToBounds(true);
  return button;
}

void layoutContainer(ui::View& container) {
  container.makeConstraints([](ui::ConstraintMaker& make) {
    make.width().equalTo(280);
    make.height().equalTo(380);
    make.center().equalToSuperview();
  });
}

void layoutCloseButton(ui::View& closeButton, double side) {
  closeButton.makeConstraints([side](ui::ConstraintMaker& make) {
    // The same inset applies to both edges, so the button sits 15 points in from the top right
    // corner.
    make.top().right().equalToSuperview().inset(15);
    make.height().equalTo(side);
    make.width().equalTo(side);
  });
}

void layoutHeader(ui::View& header) {
  header.makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().top().equalToSuperview();
    make.height().equalTo(150);
  });
}

// The badge spans 159 to 179 points from the card's top (150 + 9, then 20 high). Centred on the
// title's right edge, it reaches 26.5 points to each side. Title and header must share an ancestor
// with the badge before this is called.
void layoutBadge(ui::View& badge, ui::View& title, ui::View& header) {
  badge.makeConstraints([&](ui::ConstraintMaker& make) {
    make.centerX().equalTo(title.rightAnchor());
    make.top().equalTo(header.bottomAnchor()).offset(9);
    make.width().equalTo(53);
    make.height().equalTo(20);
  });
}

void layoutDiscountLabel(ui::View& discountLabel) {
  discountLabel.makeConstraints([](ui::ConstraintMaker& make) { make.center().equalToSuperview(); });
}

void layoutActionButton(ui::View& actionButton) {
  actionButton.makeConstraints([](ui::ConstraintMaker& make) {
    make.centerX().equalToSuperview();
    make.width().equalTo(160);
    make.height().equalTo(40);
    // The offset is negative because y grows downwards: in a card 380 high the button runs from
    // 320 to 360, which leaves 170 points between header and button for title and detail.
    make.bottom().equalToSuperview().offset(-20);
  });
}

}  // namespace corvilo::card
