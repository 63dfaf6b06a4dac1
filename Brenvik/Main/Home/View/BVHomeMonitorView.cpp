/*
 * Builds the counter card as two halves on either side of a thin centre line, each with an icon, a
 * title beside it and a counter below. Small helpers create the views in the constructor's
 * initialiser list; the body then adds them to the background view and ties them together with
 * constraints. The counter texts are changed from outside through the label accessors.
 */
#include "Brenvik/Main/Home/View/BVHomeMonitorView.h"

#include <string>

#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/Util.h"

namespace brenvik {
namespace {

std::shared_ptr<ui::ImageView> iconView(const std::string& name) {
  auto view = std::make_shared<ui::ImageView>(ui::Image::named(name));
  view->setContentMode(ui::ContentMode::scaleAspectFit);
  return view;
}

std::shared_ptr<ui::Label> titleLabel(const std::string& key) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFont(15, ui::FontWeight::semibold));
  label->setTextAlignment(ui::TextAlignment::left);
  label->setTextColor(ui::Color::whiteColor());
  label->setText(hollin::__(key));
  return label;
}

// The font size is chosen once, when the label is made. The text stays on one line and shrinks to
// fit, so a long count is not wrapped or cut short in the narrow half card.
std::shared_ptr<ui::Label> counterLabel(uint32_t color) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFont(hollin::Util::isIPad() ? 16 : 13, ui::FontWeight::semibold));
  label->setTextAlignment(ui::TextAlignment::left);
  label->setNumberOfLines(1);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setTextColor(hollin::UIColor(color, 1.0));
  label->setText("--");
  return label;
}

}  // namespace

BVHomeMonitorView::BVHomeMonitorView()
    : filtersImageView_(iconView("Filter_Icon")),
      rulesImageView_(iconView("Rules_Icon")),
      filterTitleLabel_(titleLabel("过滤器")),
      rulesTitleLabel_(titleLabel("规则")),
      filtersDescLabel_(counterLabel(0x7BD500)),
      rulesDescLabel_(counterLabel(0xFB2E86)) {
  bgView_->layer().cornerRadius = 16;
  bgView_->setBackgroundColor(hollin::UIColor(0x091F39, 1.0));
  dividedLineView_->setBackgroundColor(ui::Color::whiteColor().withAlphaComponent(0.5));

  // The views join the hierarchy before any constraint is made, because the constraints below
  // refer to superviews and siblings.
  addSubview(bgView_);
  hollin::addSubviews(*bgView_, {dividedLineView_, filtersImageView_, rulesImageView_, filterTitleLabel_,
                                 rulesTitleLabel_, filtersDescLabel_, rulesDescLabel_});

  const double iconSide = hollin::Util::isIPad() ? 40 : 20;
  bgView_->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  dividedLineView_->makeConstraints([](ui::ConstraintMaker& make) {
    make.center().equalToSuperview();
    make.width().equalTo(0.5);
    make.height().equalTo(33);
  });
  filtersImageView_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.width().height().equalTo(iconSide);
    make.left().equalToSuperview().offset(16);
    make.top().equalToSuperview().offset(12);
  });
  rulesImageView_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.width().height().equalTo(iconSide);
    // Starting from the divider, not the card's edge, keeps the right half in step with the centre
    // whatever the card's width.
    make.left().equalTo(dividedLineView_->rightAnchor()).offset(16);
    make.top().equalToSuperview().offset(12);
  });
  // Pairs each title with its own icon so both halves get the same rule: 10 points to the right,
  // centred on the icon.
  for (auto [title, image] : {std::pair{filterTitleLabel_, filtersImageView_}, std::pair{rulesTitleLabel_, rulesImageView_}}) {
    title->makeConstraints([&](ui::ConstraintMaker& make) {
      make.left().equalTo(image->rightAnchor()).offset(10);
      make.centerY().equalTo(image->centerYAnchor());
    });
  }
  // The top follows the icon, so it moves with the device: 12 + 20 + 10 = 42 points down on a
  // phone and 12 + 40 + 10 = 62 on an iPad. The right edge stops 2 points before the divider, and
  // that limit is what makes a long text shrink.
  filtersDescLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(filtersImageView_->bottomAnchor()).offset(10);
    make.left().equalTo(filtersImageView_->leftAnchor());
    make.right().equalTo(dividedLineView_->leftAnchor()).offset(-2);
  });
  rulesDescLabel_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(rulesImageView_->bottomAnchor()).offset(10);
    make.left().equalTo(rulesImageView_->leftAnchor());
    make.right().equalToSuperview().offset(-2);
  });
}

}  // namespace brenvik
