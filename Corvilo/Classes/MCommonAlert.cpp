/*
 * Builds the alert card's views on first access and, when the screen loads, puts them into the
 * view tree and lays them out. The item given at construction decides the texts, the header image
 * and the discount look; the accessors read it while building, so a finished view is not updated
 * from it. Views are added before they are constrained, because constraints between views need a
 * common ancestor. The two buttons lead to the click methods, which dismiss the card and run the
 * handlers its presenter has set.
 */
#include "Corvilo/Classes/MCommonAlert.h"

#include <string>

#include "Corvilo/Classes/MAlertCardParts.h"
#include "Corvilo/Classes/MAlertColors.h"
#include "Corvilo/Classes/MBunblde.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/ui/AttributedString.h"

namespace corvilo {
namespace {

std::shared_ptr<ui::Image> frameworkImage(const std::string& name) {
  return ui::Image::named(name, *MBunblde::images_bundle());
}

}  // namespace

// The presentation style is set here, since it has to be in place before the card is presented.
MCommonAlert::MCommonAlert(MCommonAlertItem details) : alertItems_(std::move(details)) {
  card::preparePresentation(*this);
}

const std::shared_ptr<ui::View>& MCommonAlert::containerView() {
  if (!containerView_) containerView_ = card::makeContainerView(dynamicAlertBgColor());
  return containerView_;
}

const std::shared_ptr<ui::Button>& MCommonAlert::closeButton() {
  if (!closeButton_) {
    closeButton_ = card::makeCloseButton(frameworkImage("Alert_Close"));
    closeButton_->addTarget(self<MCommonAlert>(), &MCommonAlert::clickCloseButton, ui::ControlEvent::touchUpInside);
  }
  return closeButton_;
}

const std::shared_ptr<ui::ImageView>& MCommonAlert::bgImageV() {
  if (!bgImageV_) {
    std::shared_ptr<ui::Image> image = alertItems_ ? alertItems_->bgImg : nullptr;
    // The item's own image wins even with a discount; the discount matters just for choosing
    // between the two framework images.
    if (!image) image = frameworkImage(hasDiscount() ? "Alert_DiscountBg" : "Alert_Update");
    bgImageV_ = card::makeFillImageView(std::move(image));
  }
  return bgImageV_;
}

const std::shared_ptr<ui::Label>& MCommonAlert::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setTextAlignment(ui::TextAlignment::center);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setTextColor(dynamicMainTintColor());
    titleLabel_->setFont(ui::Font::systemFont(17, ui::FontWeight::semibold));
    // A missing title leaves the label empty but in place, so the detail text below still has its
    // anchor.
    if (alertItems_ && alertItems_->title) titleLabel_->setText(*alertItems_->title);
  }
  return titleLabel_;
}

const std::shared_ptr<ui::TextView>& MCommonAlert::textView() {
  if (!textView_) {
    textView_ = std::make_shared<ui::TextView>();
    textView_->setEditable(false);
    textView_->setSelectable(false);
    ui::ParagraphStyle paragraph;
    paragraph.lineSpacing = 5;
    paragraph.alignment = ui::TextAlignment::left;
    // A missing detail becomes empty text that still carries font, colour and paragraph style.
    std::string detail = alertItems_ ? alertItems_->detailText.value_or("") : "";
    textView_->setAttributedText(ui::AttributedString(
        std::move(detail), {ui::Font::systemFont(15), dynamicAlertDetailTextColor(), paragraph}));
  }
  return textView_;
}

const std::shared_ptr<ui::ImageView>& MCommonAlert::textVMaskImageV() {
  if (!textVMaskImageV_) textVMaskImageV_ = card::makeFillImageView(frameworkImage("Alert_Mask"));
  return textVMaskImageV_;
}

const std::shared_ptr<ui::ImageView>& MCommonAlert::titleTrailImageV() {
  // Without a discount the badge is hidden, not left out, so both looks share one view tree and
  // one set of constraints.
  if (!titleTrailImageV_) titleTrailImageV_ = card::makeBadgeImageView(frameworkImage("Alert_FlagBg"), !hasDiscount());
  return titleTrailImageV_;
}

const std::shared_ptr<ui::Label>& MCommonAlert::discountLabel() {
  if (!discountLabel_) discountLabel_ = card::makeDiscountLabel(alertItems_ ? alertItems_->discount : std::nullopt);
  return discountLabel_;
}

const std::shared_ptr<ui::Button>& MCommonAlert::knowDetailButton() {
  if (!knowDetailButton_) {
    knowDetailButton_ = card::makeActionButton(alertItems_ ? alertItems_->actionButtonTitle : std::nullopt,
                                               dynamicMainTintColor());
    knowDetailButton_->addTarget(self<MCommonAlert>(), &MCommonAlert::clickActionButton,
                                 ui::ControlEvent::touchUpInside);
  }
  return knowDetailButton_;
}

void MCommonAlert::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  addViews();
  layoutViews();
}

void MCommonAlert::addViews() {
  card::dimBackground(*view());
  view()->addSubview(containerView());
  // Later views lie above earlier ones: the mask has to follow the text it fades, and the close
  // button comes last so that the header image cannot cover it.
  hollin::addSubviews(*containerView(), {bgImageV(), titleLabel(), titleTrailImageV(), textView(),
                                         textVMaskImageV(), knowDetailButton(), closeButton()});
  // Placed inside the badge, the discount text is hidden along with it.
  titleTrailImageV()->addSubview(discountLabel());
}

void MCommonAlert::layoutViews() {
  card::layoutContainer(*containerView());
  card::layoutCloseButton(*closeButton(), 15);
  card::layoutHeader(*bgImageV());
  card::layoutBadge(*titleTrailImageV(), *titleLabel(), *bgImageV());
  card::layoutDiscountLabel(*discountLabel());
  // The badge starts 9 below the header and is 20 high, so it ends at 29; a title at 30 clears it.
  // Without a badge 20 is enough.
  double titleOffset = hasDiscount() ? 30 : 20;
  titleLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(bgImageV()->bottomAnchor()).offset(titleOffset);
    make.centerX().equalToSuperview();
    make.left().right().equalToSuperview().inset(16);
  });
  textView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(titleLabel()->bottomAnchor()).offset(5);
    // Tied to both title and button, the text view takes the height left between them, and longer
    // text scrolls.
    make.bottom().equalTo(knowDetailButton()->topAnchor()).offset(-8);
    make.left().right().equalToSuperview().inset(16);
  });
  textVMaskImageV()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.height().equalTo(25);
    // Covers the lowest 25 points of the text view at its full width.
    make.left().right().bottom().equalTo(*textView());
  });
  card::layoutActionButton(*knowDetailButton());
}

void MCommonAlert::clickCloseButton() {
  // The completion holds the card weakly, so it does not prolong the card's life; if the card is
  // gone by then, the handler is not run.
  std::weak_ptr<MCommonAlert> weakSelf = self<MCommonAlert>();
  dismiss(true, [weakSelf] {
    auto card = weakSelf.lock();
    if (card && card->dismissHandler_) card->dismissHandler_();
  });
}

void MCommonAlert::clickActionButton() {
  // The action runs while the card is still presented. This path leaves the dismiss handler alone.
  if (actionButtonDidTapped_) actionButtonDidTapped_();
  dismiss(true);
}

}  // namespace corvilo
