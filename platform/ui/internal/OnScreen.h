#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {
class View;
class Window;
}  // namespace ui

namespace ui::internal {

// What a person sees of the screen and what they can touch: the driver's view of it, and the
// renderer's. Main thread.

bool isShown(const View& view);

// The texts a person reads on a view: a label's text, a button's title or image name, a field's
// text or placeholder, a tab's title, an image's name.
std::vector<std::string> textsOf(const View& view);

// Whether the view shows this text or has it as its identifier.
bool matches(const View& view, const std::string& query);

// Whether the view and everything around it take touches.
bool isInteractive(const View& view);

// The view and the shown views inside it, in drawing order.
void collectShown(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out);

// The first of the window's subviews a person sees: the last one that hides everything beneath it
// (a screen not presented over others' content), or the first.
size_t firstVisibleLayer(const Window& window);

// The window a person sees on top; throws driver::AppInBackground while the app is in the
// background, std::runtime_error when no window is on screen.
std::shared_ptr<Window> topWindow();

// The views of the top-most layer of the top window (a controller's view, or a plain view laid
// over the whole window), in drawing order, and how many of the first ones a blocking view (the
// progress display) covers. `top` is that layer's own view; `beneath` the shown views it covers:
// those of every layer under it (a full-screen presentation's presenters included) and of the
// windows under the top window.
struct Layer {
  std::shared_ptr<View> top;
  std::vector<std::shared_ptr<View>> views;
  size_t covered = 0;
  std::vector<std::shared_ptr<View>> beneath;
};
Layer topLayer();

}  // namespace ui::internal
