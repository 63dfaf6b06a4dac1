/*
 * Builds the subviews of a feature card and pins them for one of three picture positions.
 * buildCardCell creates and styles the views, adds them to the content view, then has placeImage,
 * placeTexts and placeButtons constrain them. Adding must come first, because the constraints
 * refer to the superview and to sibling views. The three steps share one CardCellViews, which goes
 * back to the caller with the action button's size constraints filled in.
 */
#include "Brenvik/Main/Filter/View/CardCellLayout.h"

#include "platform/Hollin/UIKitExtensions.h"

namespace brenvik {
namespace {

constexpr double kCardMargin = 16;
constexpr double kImageSide = 88;
constexpr double kButtonHeight = 35;

// The text is white in both appearances, so a card needs a background dark enough to read it on.
std::shared_ptr<ui::Label> cardLabel(double size, ui::FontWeight weight) {
  auto label = std::make_shared<ui::Label>();
  label->setFont(ui::Font::systemFont(size, weight));
  label->setTextColor(ui::Color::whiteColor());
  return label;
}

// The 120 by 35 frame gives the button a size before the first layout pass; the constraints set
// later decide the final one.
std::shared_ptr<ui::Button> cardButton(const ui::Color& background, const ui::Color& title) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::custom);
  button->setFrame({0, 0, 120, kButtonHeight});
  button->setBackgroundColor(background);
  button->setTitleColor(title, ui::ControlStateBit::normal);
  button->titleLabel()->setFont(ui::Font::systemFont(14));
  return button;
}

// The size and top edge are the same in each arrangement; only the horizontal anchor changes. The
// picture therefore ends 16 + 88 = 104 points below the top of the card.
void placeImage(CardCellViews& views, CardArrangement arrangement) {
  views.image->makeConstraints([&](ui::ConstraintMaker& make) {
    make.width().height().equalTo(kImageSide);
    make.top().equalToSuperview().offset(kCardMargin);
    switch (arrangement) {
      case CardArrangement::imageLeft:
        make.left().equalToSuperview().offset(kCardMargin);
        break;
      case CardArrangement::imageRight:
        make.right().equalToSuperview().offset(-kCardMargin);
        break;
      case CardArrangement::imageTop:
        make.centerX().equalToSuperview();
        break;
    }
  });
}

void placeTexts(CardCellViews& views, CardArrangement arrangement) {
  views.title->makeConstraints([&](ui::ConstraintMaker& make) {
    switch (arrangement) {
      // Beside the picture, the title is centred on it vertically. With the picture on the left,
      // the title starts 16 + 88 + 12 = 116 points from the card's left edge.
      case CardArrangement::imageLeft:
        make.left().equalTo(views.image->rightAnchor()).offset(12);
        make.right().equalToSuperview().offset(-kCardMargin);
        make.centerY().equalTo(views.image->centerYAnchor());
        break;
      case CardArrangement::imageRight:
        make.left().equalToSuperview().offset(kCardMargin);
        make.right().equalTo(views.image->leftAnchor()).offset(-12);
        make.centerY().equalTo(views.image->centerYAnchor());
        break;
      case CardArrangement::imageTop:
        make.left().right().equalToSuperview().inset(kCardMargin);
        make.top().equalTo(views.image->bottomAnchor()).offset(10);
        break;
    }
  });
  views.subtitle->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalToSuperview().inset(kCardMargin);
    if (arrangement == CardArrangement::imageTop) {
      make.top().equalTo(views.title->bottomAnchor()).offset(8);
    } else {
      // The title is centred on the picture here, so the picture's bottom edge is the anchor: the
      // subtitle starts at 104 + 10 = 114 points and runs the full width below both.
      make.top().equalTo(views.image->bottomAnchor()).offset(10);
    }
  });
}

// The action button is pinned to the bottom, and the "on" mark and the disable button are centred
// on it vertically, so moving the action button moves the whole row.
void placeButtons(CardCellViews& views, CardArrangement arrangement) {
  views.action->makeConstraints([&](ui::ConstraintMaker& make) {
    if (arrangement == CardArrangement::imageTop) {
      make.centerX().equalToSuperview();
    } else {
      make.left().equalToSuperview().offset(kCardMargin);
    }
    make.bottom().equalToSuperview().offset(-kCardMargin);
    // Both size constraints are kept in the result so that the button can be resized later without
    // building the layout again.
    views.actionWidth = make.width().equalTo(120).constraint();
    views.actionHeight = make.height().equalTo(kButtonHeight).constraint();
  });
  views.enableIcon->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalToSuperview().offset(kCardMargin);
    make.centerY().equalTo(views.action->centerYAnchor());
    make.width().height().equalTo(20);
  });
  views.enableTitle->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(views.enableIcon->rightAnchor()).offset(6);
    make.centerY().equalTo(views.enableIcon->centerYAnchor());
  });
  // No width is set, so the button takes the width of its title.
  views.disable->makeConstraints([&](ui::ConstraintMaker& make) {
    make.right().equalToSuperview().offset(-kCardMargin);
    make.centerY().equalTo(views.action->centerYAnchor());
    make.height().equalTo(kButtonHeight);
  });
  if (views.help) {
    views.help->makeConstraints([](ui::ConstraintMaker& make) {
      make.top().right().equalToSuperview().inset(12);
      make.width().height().equalTo(24);
    });
  }
}

}  // namespace

// No on or off state is chosen here: the action button, the "on" mark and the disable button all
// come back visible, and showing the right ones is left to the caller.
CardCellViews buildCardCell(ui::View& contentView, CardArrangement arrangement, bool withHelpButton) {
  CardCellViews views;
  views.image = std::make_shared<ui::ImageView>();
  views.image->setContentMode(ui::ContentMode::scaleAspectFit);
  views.title = cardLabel(23, ui::FontWeight::semibold);
  views.subtitle = cardLabel(15, ui::FontWeight::regular);
  // Zero means no line limit, so a long description wraps.
  views.subtitle->setNumberOfLines(0);
  views.action = cardButton(ui::Color::whiteColor(), hollin::UIColor(0x121212, 1.0));
  views.enableIcon = std::make_shared<ui::ImageView>();
  views.enableTitle = cardLabel(14, ui::FontWeight::medium);
  views.disable = cardButton(ui::Color::clear(), ui::Color::lightGray());
  if (withHelpButton) {
    views.help = std::make_shared<ui::Button>(ui::ButtonType::custom);
    views.help->setImage(ui::Image::named("Filter_Help"), ui::ControlStateBit::normal);
  }
  if (arrangement == CardArrangement::imageTop) {
    views.title->setTextAlignment(ui::TextAlignment::center);
  }
  hollin::addSubviews(contentView, {views.image, views.title, views.subtitle, views.action, views.enableIcon,
                                    views.enableTitle, views.disable});
  // Added last so that it lies above the picture. With the picture on the right, the two overlap:
  // the button covers 12 to 36 points from the right edge and the picture 16 to 104.
  if (views.help) contentView.addSubview(views.help);

  placeImage(views, arrangement);
  placeTexts(views, arrangement);
  placeButtons(views, arrangement);
  return views;
}

}  // namespace brenvik
