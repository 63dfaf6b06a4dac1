/*
 * Finds the controller on top of a screen hierarchy and sets line spacing on labels. The search is
 * a loop, not a recursion: each turn moves to a presented controller if there is one, then steps
 * into a tab or navigation container, until it reaches a controller that is neither.
 */
#include "Brenvik/Util/ViewHelpers.h"

#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

namespace brenvik {

std::shared_ptr<ui::ViewController> topMostController(std::shared_ptr<ui::ViewController> controller) {
  while (controller) {
    std::shared_ptr<ui::ViewController> presented = controller->presentedViewController();
    // A presented controller covers the container's own children, so it is looked at before the
    // selected tab or visible screen.
    std::shared_ptr<ui::ViewController> top = presented ? presented : controller;
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(top)) {
      // A container is never the result itself: if it yields no child, the loop ends and the
      // caller gets null.
      controller = tabs->selectedViewController();
    } else if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
      controller = navigation->visibleViewController();
    } else {
      return top;
    }
  }
  return nullptr;
}

void applyLineSpacing(ui::Label& label, double spacing) {
  if (label.text().empty()) return;
  ui::ParagraphStyle paragraph;
  paragraph.lineSpacing = spacing;
  ui::TextAttributes attributes;
  attributes.paragraphStyle = paragraph;
  label.setAttributedText(ui::AttributedString(label.text(), attributes));
  // The fitted size depends on the spacing, so this must follow setting the attributed text.
  label.sizeToFit();
}

}  // namespace brenvik
