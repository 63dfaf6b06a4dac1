/*
 * Works out from the view tree what is visible, readable and touchable. topLayer() asks
 * topWindow() for the window, brings its layout up to date, picks the last subview that counts as
 * a layer and sorts the shown views into those of the layer and those beneath. The same visibility
 * rule, isShown(), decides at every step.
 */
#include "platform/ui/internal/OnScreen.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui::internal {
namespace {

// A layer of the window: a controller's view, or a plain view laid over the whole window.
bool isLayer(const View& view, const Window& window) {
  if (!isShown(view)) return false;
  if (view.viewController()) return true;
  // The view is a direct subview of the window, so its frame can be compared with the window's
  // size. In a window of 390 by 844, a view 800 high is no layer.
  Rect frame = view.frame();
  Rect bounds = window.bounds();
  return frame.minX() <= 0 && frame.minY() <= 0 && frame.maxX() >= bounds.width() && frame.maxY() >= bounds.height();
}

}  // namespace

// Looks at the view's own state only. A hidden parent is dealt with by collectShown(), which does
// not descend into it.
bool isShown(const View& view) { return !view.isHidden() && view.alpha() > 0.01; }

// The checks are not exclusive and empty texts are dropped, so a view can give none, one or
// several texts.
std::vector<std::string> textsOf(const View& view) {
  std::vector<std::string> texts;
  auto add = [&](const std::string& text) {
    if (!text.empty()) texts.push_back(text);
  };
  if (auto* label = dynamic_cast<const Label*>(&view)) add(label->text());
  if (auto* button = dynamic_cast<const Button*>(&view)) {
    add(button->currentTitle());
    if (auto image = button->currentImage()) add(image->name());
  }
  if (auto* field = dynamic_cast<const TextField*>(&view)) {
    add(field->text());
    add(field->placeholder());
  }
  if (auto* text = dynamic_cast<const TextView*>(&view)) add(text->text());
  if (auto* tab = dynamic_cast<const TabBarButton*>(&view); tab && tab->item()) add(tab->item()->title());
  if (auto* image = dynamic_cast<const ImageView*>(&view); image && image->image()) {
    add(image->image()->name());
    add(image->image()->source());
  }
  return texts;
}

bool matches(const View& view, const std::string& query) {
  if (view.accessibilityIdentifier() == query) return true;
  auto texts = textsOf(view);
  // The whole text has to be equal: "skip" does not match "skip all".
  return std::find(texts.begin(), texts.end(), query) != texts.end();
}

bool isInteractive(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    if (!v->isUserInteractionEnabled()) return false;
  }
  return true;
}

void collectShown(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
  // Leaving here drops the whole subtree, so a shown child of a hidden view is not collected.
  if (!isShown(*view)) return;
  out.push_back(view);
  for (const auto& child : view->subviews()) collectShown(child, out);
}

size_t firstVisibleLayer(const Window& window) {
  const auto& layers = window.subviews();
  for (size_t i = layers.size(); i-- > 0;) {
    ViewController* controller = layers[i]->viewController();
    if (!controller || !isShown(*layers[i])) continue;
    // A presented screen that lets its presenter show through does not end the search; the layer
    // behind it is still seen.
    bool presented = controller->presentingViewController() != nullptr;
    if (!presented || !controller->showsPresentingContent()) return i;
  }
  return 0;
}

std::shared_ptr<Window> topWindow() {
  // Checked before the window, so an app in the background is reported as such even if it has no
  // window.
  if (Application::shared().applicationState() == ApplicationState::background) throw driver::AppInBackground();
  auto window = Application::shared().topWindow();
  if (!window || window->isHidden()) throw std::runtime_error("no key window on screen");
  return window;
}

Layer topLayer() {
  auto window = topWindow();
  // isLayer() compares frames, which must be current before the search below.
  window->layoutIfNeeded();
  Layer layer;
  const auto& layers = window->subviews();
  size_t top = layers.size();
  for (size_t i = layers.size(); i-- > 0;) {
    if (isLayer(*layers[i], *window)) {
      top = i;
      break;
    }
  }
  // Without any layer the result is empty and `top` is null, which callers have to allow for.
  if (top == layers.size()) return layer;
  layer.top = layers[top];
  collectShown(layer.top, layer.views);
  for (const std::shared_ptr<Window>& lower : Application::shared().windows()) {
    // Windows are listed from bottom to top, so stopping here leaves out those above the top
    // window, such as a small one that does not cover the screen.
    if (lower == window) break;
    collectShown(lower, layer.beneath);
  }
  for (size_t i = 0; i < top; ++i) collectShown(layers[i], layer.beneath);
  for (size_t i = layer.views.size(); i-- > 0;) {
    if (layer.views[i]->blocksTouchesBeneath()) {
      // The last blocking view counts: at index 4 it covers views 0 to 3 but not itself or what is
      // drawn after it.
      layer.covered = i;
      break;
    }
  }
  return layer;
}

}  // namespace ui::internal
