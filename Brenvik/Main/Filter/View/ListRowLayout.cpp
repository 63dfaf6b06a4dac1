/*
 * Builds the subviews of a list row, with or without a switch, and separately applies its colours.
 * buildListRow adds the views before it constrains them, since the constraints refer to the
 * superview and to siblings, and returns three constraints that can be adjusted later.
 * colourListRow does not need that result: it takes plain pointers, so the colours can be applied
 * again at any time.
 */
#include "Brenvik/Main/Filter/View/ListRowLayout.h"

#include "platform/Hollin/UIKitExtensions.h"
#include "platform/Hollin/UtilScreen.h"

namespace brenvik {

ListRowViews buildListRow(ui::View& contentView, bool withSwitch) {
  ListRowViews views;
  views.icon = std::make_shared<ui::ImageView>();
  views.mainTitle = std::make_shared<ui::Label>();
  views.subTitle = std::make_shared<ui::Label>();
  if (withSwitch) views.control = std::make_shared<ui::Switch>();
  views.line = std::make_shared<ui::View>();
  views.icon->setContentMode(ui::ContentMode::scaleAspectFit);
  views.mainTitle->setFont(ui::Font::systemFont(16, ui::FontWeight::medium));
  views.subTitle->setFont(ui::Font::systemFont(13));
  hollin::addSubviews(contentView, {views.icon, views.mainTitle, views.subTitle, views.line});
  if (views.control) contentView.addSubview(views.control);

  views.icon->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalToSuperview().offset(16);
    make.centerY().equalToSuperview();
    // The width follows the height, so changing iconHeight alone resizes the icon and keeps it
    // square.
    make.width().equalTo(views.icon->heightAnchor());
    views.iconHeight = make.height().equalTo(40).constraint();
  });
  views.mainTitle->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(views.icon->rightAnchor()).offset(12);
    // With a switch, the title stops 80 points from the edge. The switch keeps a margin of 16,
    // which leaves 64 for the switch and the gap before it.
    make.right().equalToSuperview().offset(views.control ? -80 : -16);
    views.mainTitleTop = make.top().equalToSuperview().offset(12).constraint();
  });
  views.subTitle->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().right().equalTo(views.mainTitle);
    make.top().equalTo(views.mainTitle->bottomAnchor()).offset(4);
    // Closes the vertical chain of 12, title, 4, subtitle, 12, from which a self-sizing row can
    // take its height.
    views.subTitleBottom = make.bottom().equalToSuperview().offset(-12).constraint();
  });
  if (views.control) {
    views.control->makeConstraints([](ui::ConstraintMaker& make) {
      make.right().equalToSuperview().offset(-16);
      make.centerY().equalToSuperview();
    });
  }
  views.line->makeConstraints([](ui::ConstraintMaker& make) {
    make.left().equalToSuperview().offset(16);
    make.right().bottom().equalToSuperview();
    make.height().equalTo(1);
  });
  return views;
}

// A null pointer skips that view, so a caller may pass an outlet that is not connected.
void colourListRow(ui::Label* mainTitle, ui::Label* subTitle, ui::View* line) {
  if (mainTitle) {
    mainTitle->setTextColor(hollin::Util::getColor(hollin::UIColor(0x0A2340, 1.0), hollin::UIColor(0xFFFFFF, 1.0)));
  }
  if (subTitle) subTitle->setTextColor(hollin::UIColor(0x9B9B9B, 1.0));
  if (line) {
    line->setBackgroundColor(hollin::Util::getColor(hollin::UIColor(0xE4E5E6, 1.0), hollin::UIColor(0x232425, 1.0)));
  }
}

}  // namespace brenvik
