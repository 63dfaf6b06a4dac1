#include "platform/ui/Driver.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/DriverState.h"

namespace ui::driver {
namespace {

bool isShown(const View& view) { return !view.isHidden() && view.alpha() > 0.01; }

// The texts a person reads on a view.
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
  return std::find(texts.begin(), texts.end(), query) != texts.end();
}

bool matches(const BarButtonItem& item, const std::string& query) {
  if (item.accessibilityIdentifier() == query || item.title() == query) return true;
  if (item.image() && item.image()->name() == query) return true;
  return item.customView() && matches(*item.customView(), query);
}

// The views a person can see in the top-most layer, in drawing order, and how many of the first
// ones a blocking view covers.
struct Layer {
  std::vector<std::shared_ptr<View>> views;
  size_t covered = 0;
};

void collect(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<View>>& out) {
  if (!isShown(*view)) return;
  out.push_back(view);
  for (const auto& child : view->subviews()) collect(child, out);
}

// The window a person sees on top.
std::shared_ptr<Window> topWindow() {
  auto window = Application::shared().topWindow();
  if (!window || window->isHidden()) throw std::runtime_error("no key window on screen");
  return window;
}

// A layer of the window: a controller's view, or a plain view laid over the whole window.
bool isLayer(const View& view, const Window& window) {
  if (!isShown(view)) return false;
  if (view.viewController()) return true;
  Rect frame = view.frame();
  Rect bounds = window.bounds();
  return frame.minX() <= 0 && frame.minY() <= 0 && frame.maxX() >= bounds.width() && frame.maxY() >= bounds.height();
}

Layer topLayer() {
  auto window = topWindow();
  window->layoutIfNeeded();
  Layer layer;
  const auto& layers = window->subviews();
  for (size_t i = layers.size(); i-- > 0;) {
    if (isLayer(*layers[i], *window)) {
      collect(layers[i], layer.views);
      break;
    }
  }
  for (size_t i = layer.views.size(); i-- > 0;) {
    if (layer.views[i]->blocksTouchesBeneath()) {
      layer.covered = i;
      break;
    }
  }
  return layer;
}

bool isInteractive(const View& view) {
  for (const View* v = &view; v; v = v->superview()) {
    if (!v->isUserInteractionEnabled()) return false;
  }
  return true;
}

// The first enabled gesture recognizer of a view (a window's watch the whole screen, not a
// thing one taps), which a tap performs.
std::shared_ptr<GestureRecognizer> tapRecognizerOf(const View& view) {
  if (dynamic_cast<const Window*>(&view)) return nullptr;
  for (const auto& recognizer : view.gestureRecognizers()) {
    if (recognizer->isEnabled()) return recognizer;
  }
  return nullptr;
}

// Something a tap reaches; `view` is the view it acts on, when there is one.
struct Target {
  const void* identity;
  std::string description;
  std::function<void()> tap;
  const View* view = nullptr;
};

// The control, row or item that receives a touch on `view`.
std::optional<Target> tapTargetOf(const std::shared_ptr<View>& view) {
  for (View* v = view.get(); v; v = v->superview()) {
    if (!isInteractive(*v)) continue;
    if (auto* control = dynamic_cast<Control*>(v)) {
      auto shared = control->self<Control>();
      return Target{control, control->layoutName(), [shared] { shared->tap(); }, control};
    }
    if (auto recognizer = tapRecognizerOf(*v)) {
      return Target{v, v->layoutName() + " (tap)", [recognizer] { recognizer->begin(); }, v};
    }
    if (auto* cell = dynamic_cast<TableViewCell*>(v); cell && cell->indexPath()) {
      if (auto table = dynamic_cast<TableView*>(cell->superview())) {
        auto shared = table->self<TableView>();
        IndexPath index = *cell->indexPath();
        return Target{cell, "row " + index.description(), [shared, index] { shared->tapRow(index); }, cell};
      }
    }
    if (auto* cell = dynamic_cast<CollectionViewCell*>(v); cell && cell->indexPath()) {
      if (auto collection = dynamic_cast<CollectionView*>(cell->superview())) {
        auto shared = collection->self<CollectionView>();
        IndexPath index = *cell->indexPath();
        return Target{cell, "item " + index.description(), [shared, index] { shared->tapItem(index); }, cell};
      }
    }
  }
  return std::nullopt;
}

// Bar items and back buttons of the navigation bars among `views`.
void addBarTargets(const std::vector<std::shared_ptr<View>>& views, size_t from, const std::string& query,
                   std::vector<Target>& targets) {
  for (size_t i = from; i < views.size(); ++i) {
    auto* bar = dynamic_cast<NavigationBar*>(views[i].get());
    if (!bar) continue;
    auto nav = bar->navigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) continue;
    NavigationItem& item = top->navigationItem();
    for (const auto* list : {&item.leftBarButtonItems(), &item.rightBarButtonItems()}) {
      for (const auto& barItem : *list) {
        if (matches(*barItem, query)) {
          targets.push_back({barItem.get(), "bar item " + barItem->renderedText(), [barItem] { barItem->tap(); }});
        }
      }
    }
    auto back = bar->backButtonTitle();
    if (back && (*back == query || query == "Back")) {
      targets.push_back({bar, "back button", [nav] { nav->popViewController(true); }});
    }
  }
}

std::string describe(const std::vector<Target>& targets) {
  std::string text;
  for (const auto& t : targets) text += (text.empty() ? "" : ", ") + t.description;
  return text;
}

// Drops repeated targets, and a row or control that holds another target: a text that names a
// button and the row around it names the button.
void dedupe(std::vector<Target>& targets) {
  std::vector<Target> unique;
  for (auto& t : targets) {
    if (std::none_of(unique.begin(), unique.end(), [&](const Target& u) { return u.identity == t.identity; })) {
      unique.push_back(std::move(t));
    }
  }
  auto holdsAnother = [&](const Target& outer) {
    return outer.view && std::any_of(unique.begin(), unique.end(), [&](const Target& inner) {
             return inner.view && inner.view != outer.view && inner.view->isDescendantOf(*outer.view);
           });
  };
  std::vector<Target> innermost;
  for (auto& t : unique) {
    if (!holdsAnother(t)) innermost.push_back(t);
  }
  targets = std::move(innermost);
}

// Exactly one target, or an error that says why not.
Target single(std::vector<Target> targets, const std::string& query, bool coveredMatch, const char* what) {
  dedupe(targets);
  if (targets.size() == 1) return std::move(targets.front());
  if (targets.size() > 1) {
    throw std::runtime_error("\"" + query + "\" names more than one " + what + ": " + describe(targets));
  }
  if (coveredMatch) throw std::runtime_error("\"" + query + "\" is covered by the progress display");
  throw std::runtime_error("no visible " + std::string(what) + " matches \"" + query + "\"");
}

// The nearest view around `view` (itself included) holding exactly one shown T; none when the
// first container with any holds several.
template <class T>
std::shared_ptr<T> onlyNear(const std::shared_ptr<View>& view) {
  for (View* v = view.get(); v; v = v->superview()) {
    std::vector<std::shared_ptr<View>> inside;
    collect(v->self<View>(), inside);
    std::vector<std::shared_ptr<T>> found;
    for (const auto& candidate : inside) {
      if (auto t = std::dynamic_pointer_cast<T>(candidate)) found.push_back(t);
    }
    if (found.size() == 1) return found.front();
    if (found.size() > 1) return nullptr;
  }
  return nullptr;
}

// Targets that act on the one T (switch or field) a match stands for.
template <class T>
Target nearTarget(const std::string& query, const char* what, const std::function<void(T&)>& act) {
  Layer layer = topLayer();
  std::vector<Target> targets;
  bool coveredMatch = false;
  for (size_t i = 0; i < layer.views.size(); ++i) {
    const auto& view = layer.views[i];
    if (!matches(*view, query)) continue;
    auto t = std::dynamic_pointer_cast<T>(view);
    if (!t) t = onlyNear<T>(view);
    if (!t || !isInteractive(*t)) continue;
    auto position = std::find(layer.views.begin(), layer.views.end(), t) - layer.views.begin();
    if (static_cast<size_t>(position) < layer.covered) {
      coveredMatch = true;
      continue;
    }
    targets.push_back({t.get(), t->layoutName(), [t, act] { act(*t); }, t.get()});
  }
  return single(std::move(targets), query, coveredMatch, what);
}

}  // namespace

std::shared_ptr<View> find(const std::string& query) {
  Layer layer = topLayer();
  std::vector<std::shared_ptr<View>> found;
  for (const auto& view : layer.views) {
    if (matches(*view, query)) found.push_back(view);
  }
  if (found.empty()) throw std::runtime_error("nothing visible matches \"" + query + "\"");
  if (found.size() > 1) {
    std::string names;
    for (const auto& v : found) names += (names.empty() ? "" : ", ") + v->layoutName();
    throw std::runtime_error("\"" + query + "\" names more than one view: " + names);
  }
  return found.front();
}

void tap(const std::string& query) {
  Layer layer = topLayer();
  std::vector<Target> targets;
  bool coveredMatch = false;
  for (size_t i = 0; i < layer.views.size(); ++i) {
    if (!matches(*layer.views[i], query)) continue;
    if (i < layer.covered) {
      coveredMatch = true;
      continue;
    }
    if (auto target = tapTargetOf(layer.views[i])) targets.push_back(std::move(*target));
  }
  addBarTargets(layer.views, layer.covered, query, targets);
  Target target = single(std::move(targets), query, coveredMatch, "control");
  internal::markDriverAction();
  target.tap();
}

void toggle(const std::string& query) {
  Target target = nearTarget<Switch>(query, "switch", [](Switch& s) { s.tap(); });
  internal::markDriverAction();
  target.tap();
}

void type(const std::string& query, const std::string& text) {
  Target target = nearTarget<TextField>(query, "text field", [text](TextField& f) { f.insertText(text); });
  internal::markDriverAction();
  target.tap();
}

void typeIntoFirstResponder(const std::string& text) {
  auto* field = dynamic_cast<TextField*>(topWindow()->firstResponder());
  if (!field) throw std::runtime_error("no text field is being edited");
  internal::markDriverAction();
  field->insertText(text);
}

bool swipeBack() {
  Layer layer = topLayer();
  for (size_t i = layer.views.size(); i-- > layer.covered;) {
    auto* controller = layer.views[i]->viewController();
    if (auto* nav = dynamic_cast<NavigationController*>(controller)) {
      internal::markDriverAction();
      return nav->interactivePopGestureRecognizer().begin();
    }
  }
  return false;
}

bool swipeDown() {
  auto window = topWindow();
  const auto& layers = window->subviews();
  for (size_t i = layers.size(); i-- > 0;) {
    ViewController* controller = layers[i]->viewController();
    if (!controller || !controller->presentingViewController()) continue;
    auto style = controller->modalPresentationStyle();
    bool sheet = style == ModalPresentationStyle::automatic || style == ModalPresentationStyle::pageSheet ||
                 style == ModalPresentationStyle::formSheet;
    if (!sheet || controller->isModalInPresentation()) return false;
    internal::markDriverAction();
    controller->dismiss(true);
    return true;
  }
  return false;
}

}  // namespace ui::driver
