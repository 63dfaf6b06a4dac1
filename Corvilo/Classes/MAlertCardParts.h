#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

// The pieces that every alert card shares: the framework's card and the application's own
// variant build their common views and constraints here and add what differs themselves.
//
// The card is 280 x 380 points, centred over a dimmed screen: a header image across its top (150
// high), a discount badge centred on the title's right edge 9 points below the header, and an
// action button 160 x 40 centred 20 points above its bottom.
namespace corvilo::card {

// Shown over the presenting screen, which stays visible under the dimmed background.
void preparePresentation(ui::ViewController& card);
// Black at alpha 0.7.
void dimBackground(ui::View& view);

std::shared_ptr<ui::View> makeContainerView(const ui::Color& background);
std::shared_ptr<ui::Button> makeCloseButton(std::shared_ptr<ui::Image> image);
// Clips to its bounds and fills them with the image, keeping its aspect.
std::shared_ptr<ui::ImageView> makeFillImageView(std::shared_ptr<ui::Image> image);
std::shared_ptr<ui::ImageView> makeBadgeImageView(std::shared_ptr<ui::Image> image, bool hidden);
std::shared_ptr<ui::Label> makeDiscountLabel(const std::optional<std::string>& discount);
std::shared_ptr<ui::Button> makeActionButton(const std::optional<std::string>& title, const ui::Color& background);

// Constraints, each to be made after the view is in the card (or the card in the screen).
void layoutContainer(ui::View& container);
void layoutCloseButton(ui::View& closeButton, double side);
void layoutHeader(ui::View& header);
void layoutBadge(ui::View& badge, ui::View& title, ui::View& header);
void layoutDiscountLabel(ui::View& discountLabel);
void layoutActionButton(ui::View& actionButton);

}  // namespace corvilo::card
