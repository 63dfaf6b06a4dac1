/*
 * Works out what the bar shows by reading the controller stack whenever it is asked, so no title
 * or button is stored here. The controller is held weakly; once it is gone or has no screens, the
 * line is just the bar's name. The back title depends on the top two screens, the rest on the top
 * one alone.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/internal/Quote.h"

namespace ui {

// One set of defaults shared by the process; a bar copies it at construction, so later changes
// reach only bars made afterwards.
NavigationBar::Appearance& NavigationBar::appearance() {
  static Appearance defaults;
  return defaults;
}

NavigationBar::NavigationBar(Rect frame) : View(frame), prefersLargeTitles_(appearance().prefersLargeTitles) {}

std::optional<std::string> NavigationBar::backButtonTitle() const {
  auto nav = navigationController();
  if (!nav) return std::nullopt;
  const auto& stack = nav->viewControllers();
  if (stack.size() < 2) return std::nullopt;
  NavigationItem& item = stack.back()->navigationItem();
  // Left items take the back button's place, so either condition means there is none.
  if (item.hidesBackButton() || !item.leftBarButtonItems().empty()) return std::nullopt;
  NavigationItem& previous = stack[stack.size() - 2]->navigationItem();
  // The previous screen's own back item wins if it has a title, then that screen's title, then
  // "Back".
  if (previous.backBarButtonItem() && !previous.backBarButtonItem()->title().empty()) {
    return previous.backBarButtonItem()->title();
  }
  return previous.title().empty() ? "Back" : previous.title();
}

std::string NavigationBar::renderedLine() const {
  auto nav = navigationController();
  auto top = nav ? nav->topViewController() : nullptr;
  if (!top) return "navigation bar";
  NavigationItem& item = top->navigationItem();
  std::string line = "navigation bar";
  if (!item.title().empty()) line += " " + internal::quoted(item.title());
  if (auto back = backButtonTitle()) line += " < " + internal::quoted(*back);
  auto items = [](const std::vector<std::shared_ptr<BarButtonItem>>& list) {
    std::string text;
    for (const auto& i : list) text += " " + i->renderedText();
    return text;
  };
  if (!item.leftBarButtonItems().empty()) line += " left" + items(item.leftBarButtonItems());
  if (!item.rightBarButtonItems().empty()) line += " right" + items(item.rightBarButtonItems());
  return line;
}

}  // namespace ui
