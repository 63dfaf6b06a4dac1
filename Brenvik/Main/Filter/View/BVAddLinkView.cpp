/*
 * Builds the domain sheet entirely in code. Each getter creates its view on first use and returns
 * the same one afterwards, so the constructor can assemble the tree simply by calling them. The
 * tree is put together first and constrained second, and the controls are left without actions.
 */
#include "Brenvik/Main/Filter/View/BVAddLinkView.h"

#include "Brenvik/Util/ThemeColors.h"
#include "platform/Hollin/Localization.h"
#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"
#include "platform/device/SystemVersion.h"

namespace brenvik {
namespace {

constexpr double kCardHeight = 198;

// Shared look of the two header buttons. The title is passed through localisation; the colour is
// left to the callers because the two buttons differ in it.
std::shared_ptr<ui::Button> headerButton(const char* title) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setTitle(hollin::__(title), ui::ControlStateBit::normal);
  button->titleLabel()->setFont(ui::Font::systemFont(16, ui::FontWeight::medium));
  return button;
}

}  // namespace

// The backdrop is added before the card so that the card lies on top of it. layOut() comes last:
// its constraints refer to superviews and siblings, which exist as such only once every view has
// been added.
BVAddLinkView::BVAddLinkView(ui::Rect frame) : ui::View(frame) {
  hollin::addSubviews(*this, {backgroundView(), wrapper()});
  hollin::addSubviews(*wrapper(), {headerView(), textFieldView(), contentLabel()});
  hollin::addSubviews(*headerView(), {cancelButton(), addButton(), titleLabel()});
  textFieldView()->addSubview(textField());
  layOut();
}

// The card's content is stacked from the top: header 0 to 50, hint from 66, field 16 below the
// hint. With a hint 20 points high the field runs from 102 to 152 and leaves 46 of the 198 points
// free. The card does not grow with the hint, so a hint of more than 66 points would push the
// field past the bottom edge.
void BVAddLinkView::layOut() {
  backgroundView()->makeConstraints([](ui::ConstraintMaker& make) { make.edges().equalToSuperview(); });
  wrapper()->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().bottom().equalToSuperview();
    make.height().equalTo(kCardHeight);
  });
  headerView()->makeConstraints([](ui::ConstraintMaker& make) {
    make.top().left().right().equalToSuperview();
    make.height().equalTo(50);
  });
  // Centred on the header itself, so the title stays in place whatever the widths of the buttons.
  titleLabel()->makeConstraints([](ui::ConstraintMaker& make) { make.center().equalToSuperview(); });
  cancelButton()->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    make.left().equalToSuperview().offset(16);
  });
  addButton()->makeConstraints([](ui::ConstraintMaker& make) {
    make.centerY().equalToSuperview();
    // An offset is added to the coordinate, so the right edge needs a minus sign to move inward;
    // the insets further down count inward on both sides.
    make.right().equalToSuperview().offset(-16);
  });
  // No height is set here: it follows from the text, and the field below moves with it.
  contentLabel()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(24);
    make.top().equalTo(headerView()->bottomAnchor()).offset(16);
  });
  textFieldView()->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(16);
    make.top().equalTo(contentLabel()->bottomAnchor()).offset(16);
    make.height().equalTo(50);
  });
  textField()->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(16);
    make.top().height().equalToSuperview();
  });
}

// The alpha is in the colour, not on the view, so only the fill is translucent.
const std::shared_ptr<ui::View>& BVAddLinkView::backgroundView() {
  if (!backgroundView_) {
    backgroundView_ = std::make_shared<ui::View>();
    backgroundView_->setBackgroundColor(ui::Color::black().withAlphaComponent(0.4));
  }
  return backgroundView_;
}

const std::shared_ptr<ui::View>& BVAddLinkView::wrapper() {
  if (!wrapper_) {
    wrapper_ = std::make_shared<ui::View>();
    wrapper_->setBackgroundColor(ThemeColors::since13(ThemeColors::background(), 0xFFFFFF));
    wrapper_->layer().cornerRadius = 24;
    // Rounds just the two top corners, as the card sits on the bottom edge. Below 11.0 the mask is
    // not set and the radius applies to all four corners.
    if (device::systemVersionAtLeast("11.0"))
      wrapper_->layer().maskedCorners = ui::kMinXMinYCorner | ui::kMaxXMinYCorner;
  }
  return wrapper_;
}

const std::shared_ptr<ui::View>& BVAddLinkView::headerView() {
  if (!headerView_) headerView_ = std::make_shared<ui::View>();
  return headerView_;
}

const std::shared_ptr<ui::Label>& BVAddLinkView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<ui::Label>();
    titleLabel_->setText(hollin::__("添加链接"));
    titleLabel_->setFont(ui::Font::systemFont(16, ui::FontWeight::medium));
    titleLabel_->setTextColor(ThemeColors::since13(ThemeColors::text(), 0x0A2340));
    titleLabel_->setTextAlignment(ui::TextAlignment::center);
  }
  return titleLabel_;
}

const std::shared_ptr<ui::Button>& BVAddLinkView::cancelButton() {
  if (!cancelButton_) {
    cancelButton_ = headerButton("取消");
    cancelButton_->setTitleColor(ui::Color::systemGray(), ui::ControlStateBit::normal);
  }
  return cancelButton_;
}

const std::shared_ptr<ui::Button>& BVAddLinkView::addButton() {
  if (!addButton_) {
    addButton_ = headerButton("添加");
    addButton_->setTitleColor(hollin::Util::getColor(hollin::UIColor(0x1B1C1A, 1.0), ui::Color::whiteColor()),
                              ui::ControlStateBit::normal);
    // Set once, at creation: later calls of the getter do not disable the button again.
    addButton_->setEnabled(false);
  }
  return addButton_;
}

const std::shared_ptr<ui::Label>& BVAddLinkView::contentLabel() {
  if (!contentLabel_) {
    contentLabel_ = std::make_shared<ui::Label>();
    contentLabel_->setTextAlignment(ui::TextAlignment::center);
    contentLabel_->setFont(ui::Font::systemFont(15));
    contentLabel_->setTextColor(ui::Color::systemGray());
    // Zero removes the line limit, so a long hint wraps instead of being cut off.
    contentLabel_->setNumberOfLines(0);
  }
  return contentLabel_;
}

const std::shared_ptr<ui::View>& BVAddLinkView::textFieldView() {
  if (!textFieldView_) {
    textFieldView_ = std::make_shared<ui::View>();
    // Nearly half of the 50-point height, which gives the field almost semicircular ends.
    textFieldView_->layer().cornerRadius = 24;
    textFieldView_->setClipsToBounds(true);
    textFieldView_->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xF7F7F7, 1.0), ui::Color::systemGray()));
  }
  return textFieldView_;
}

const std::shared_ptr<ui::TextField>& BVAddLinkView::textField() {
  if (!textField_) textField_ = std::make_shared<ui::TextField>();
  return textField_;
}

}  // namespace brenvik
