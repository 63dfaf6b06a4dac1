/*
 * Builds the offer card and connects its two buttons to the handlers set by its owner. The views
 * are created by their accessors on first use, from the item given at construction, with the
 * shared card helpers supplying the common parts. When the view loads, the accessors fill the view
 * tree and the constraints are added after that. A tap is reported to analytics first and then
 * acted on.
 */
#include "Brenvik/Common/MPCommonAlert.h"

#include <cstdint>
#include <string>

#include "Brenvik/Main/Stat/Track/Track.h"
#include "Corvilo/Classes/MAlertCardParts.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/ui/AttributedString.h"

namespace brenvik {
namespace {

// Takes two RGB values at full opacity, the first for light appearance and the second for dark.
ui::Color styled(uint32_t light, uint32_t dark) {
  return hollin::Util::getColor(hollin::UIColor(light, 1), hollin::UIColor(dark, 1));
}

ui::Color cardBackgroundColor() { return styled(0xFFFFFF, 0x1B1C1E); }
ui::Color mainTintColor() { return styled(0x0EC2BD, 0x0EC2BD); }
ui::Color bodyTextColor() { return styled(0x555555, 0xFFFFFF); }

}  // namespace

MPCommonAlert::MPCommonAlert(MPCommonAlertItem details) : datas_(std::move(details)) {
  // Done in the constructor so that the presentation settings are in place before the card can be
  // presented.
  corvilo::card::preparePresentation(*this);
}

const std::shared_ptr<ui::View>& MPCommonAlert::containerView() {
  if (!containerView_) containerView_ = corvilo::card::makeContainerView(cardBackgroundColor());
  return containerView_;
}

const std::shared_ptr<ui::Button>& MPCommonAlert::closeButton() {
  // The guard also keeps the target from being added twice, which would run the handler twice for
  // one tap.
  if (!closeButton_) {
    closeButton_ = corvilo::card::makeCloseButton(ui::Image::named("Alert_Close"));
    closeButton_->addTarget(self<MPCommonAlert>(), &MPCommonAlert::clickCloseButton, ui::ControlEvent::touchUpInside);
  }
  return closeButton_;
}

const std::shared_ptr<ui::ImageView>& MPCommonAlert::bgImageV() {
  if (!bgImageV_) bgImageV_ = corvilo::card::makeFillImageView(datas_ ? datas_->bgImg : nullptr);
  return bgImageV_;
}

const std::shared_ptr<ui::Label>& MPCommonAlert::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(ui::TextAlignment::center);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setTextColor(mainTintColor());
    titleLabel_->setFont(ui::Font::systemFont(17, ui::FontWeight::semibold));
    if (datas_ && datas_->title) titleLabel_->setText(*datas_->title);
  }
  return titleLabel_;
}

const std::shared_ptr<ui::Label>& MPCommonAlert::detailLabel() {
  if (!detailLabel_) {
    detailLabel_ = std::make_shared<ui::Label>();
    detailLabel_->setNumberOfLines(0);
    ui::ParagraphStyle paragraph;
    // Equal minimum and maximum fix every line at 28 points, whatever height the 15-point font
    // would take.
    paragraph.minimumLineHeight = 28;
    paragraph.maximumLineHeight = 28;
    paragraph.lineSpacing = 0.1;
    paragraph.lineBreakMode = ui::LineBreakMode::byWordWrapping;
    paragraph.alignment = ui::TextAlignment::center;
    // A missing item and a missing text both end as an empty string, so the label always gets
    // attributed text.
    std::string detail = datas_ ? datas_->detailText.value_or("") : "";
    detailLabel_->setAttributedText(
        ui::AttributedString(std::move(detail), {ui::Font::systemFont(15), bodyTextColor(), paragraph}));
  }
  return detailLabel_;
}

const std::shared_ptr<ui::ImageView>& MPCommonAlert::titleTrailImageV() {
  if (!titleTrailImageV_) {
    // An unset flag counts as false. The helper's last argument is the hidden state, hence the
    // negation: unset gives false, and the badge is hidden.
    bool showsDiscount = datas_ && datas_->isShowDiscount.value_or(false);
    titleTrailImageV_ = corvilo::card::makeBadgeImageView(ui::Image::named("Alert_DiscountBg"), !showsDiscount);
  }
  return titleTrailImageV_;
}

const std::shared_ptr<ui::Label>& MPCommonAlert::discountLabel() {
  if (!discountLabel_) discountLabel_ = corvilo::card::makeDiscountLabel(datas_ ? datas_->discount : std::nullopt);
  return discountLabel_;
}

const std::shared_ptr<ui::Button>& MPCommonAlert::knowDetailButton() {
  if (!knowDetailButton_) {
    knowDetailButton_ =
        corvilo::card::makeActionButton(datas_ ? datas_->actionButtonTitle : std::nullopt, mainTintColor());
    knowDetailButton_->addTarget(self<MPCommonAlert>(), &MPCommonAlert::clickActionButton,
                                 ui::ControlEvent::touchUpInside);
  }
  return knowDetailButton_;
}

void MPCommonAlert::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // The views must be in the tree before layoutViews runs, since its constraints refer to
  // superviews and siblings.
  addViews();
  layoutViews();
}

void MPCommonAlert::addViews() {
  corvilo::card::dimBackground(*view());
  view()->addSubview(containerView());
  // Later subviews are drawn over earlier ones: the header image comes first and lies beneath the
  // rest, and the close button comes last and stays on top.
  hollin::addSubviews(*containerView(),
                      {bgImageV(), titleLabel(), titleTrailImageV(), detailLabel(), knowDetailButton(), closeButton()});
  // As a child of the badge, the discount text disappears with it when the badge is hidden.
  titleTrailImageV()->addSubview(discountLabel());
}

void MPCommonAlert::layoutViews() {
  corvilo::card::layoutContainer(*containerView());
  corvilo::card::layoutCloseButton(*closeButton(), 20);
  corvilo::card::layoutHeader(*bgImageV());
  corvilo::card::layoutBadge(*titleTrailImageV(), *titleLabel(), *bgImageV());
  corvilo::card::layoutDiscountLabel(*discountLabel());
  // Only the top, height and centre are fixed. Adding left and right edges would stretch the title
  // and move the badge away from the end of its text.
  titleLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(bgImageV()->bottomAnchor()).offset(15);
    make.height().equalTo(28);
    make.centerX().equalToSuperview();
  });
  // The body takes the height left between title and action button; the positive offset puts its
  // bottom edge 2 points below the button's top.
  detailLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(titleLabel()->bottomAnchor());
    make.bottom().equalTo(knowDetailButton()->topAnchor()).offset(2);
    make.left().right().equalToSuperview().inset(10);
  });
  corvilo::card::layoutActionButton(*knowDetailButton());
}

void MPCommonAlert::clickCloseButton() {
  Track::sendPageEvent(TrackEvent::other, "关闭");
  // The completion holds the card weakly, so a pending dismissal does not keep it alive. If the
  // card is gone by then, the handler is not run.
  std::weak_ptr<MPCommonAlert> weakSelf = self<MPCommonAlert>();
  dismiss(true, [weakSelf] {
    auto card = weakSelf.lock();
    if (card && card->dismissHandler_) card->dismissHandler_();
  });
}

void MPCommonAlert::clickActionButton() {
  Track::sendPageEvent(TrackEvent::other, "立即更新");
  // Without an action set, the tap is reported and nothing else happens.
  if (actionButtonDidTapped_) actionButtonDidTapped_();
}

}  // namespace brenvik
