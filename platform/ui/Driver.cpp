/*
 * Acts on the app as a person would, finding views by what they show and touching them. A query is
 * matched against the views of the top layer, each match is resolved to the thing that would take
 * the touch, and chooseTarget settles on one or throws. perform then refuses disabled controls,
 * marks the driver action and runs the target's closure. Typing into the edited field and the
 * swipes skip the query and start from the first responder or the top window's layers.
 */
#include "platform/ui/Driver.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/DriverState.h"
#include "platform/ui/internal/OnScreen.h"
#include "platform/ui/internal/Quote.h"
#include "platform/ui/internal/TargetChoice.h"

namespace ui::driver {
namespace {

using internal::Layer;
using internal::Target;

// The first enabled gesture recognizer of a view (a window's watch the whole screen, not a
// thing one taps), which a tap performs.
std::shared_ptr<GestureRecognizer> tapRecognizerOf(const View& view) {
  if (dynamic_cast<const Window*>(&view)) return nullptr;
  for (const auto& recognizer : view.gestureRecognizers()) {
    if (recognizer->isEnabled()) return recognizer;
  }
  return nullptr;
}

// The control, row or item that receives a touch on `view`; one that is no control and lies around
// it is marked `around`.
std::optional<Target> tapTargetOf(const std::shared_ptr<View>& view) {
  // Climbs from the matched view towards the root, and the first ancestor that handles touches
  // wins. A label inside a table row therefore leads to the row, and a label inside a button to
  // the button.
  for (View* v = view.get(); v; v = v->superview()) {
    if (!internal::isInteractive(*v)) continue;
    // A disabled control is still returned and doesn't let the touch fall through to a row behind
    // it; perform then reports it as disabled. Control targets are not marked as around, even when
    // the query matched something inside them.
    if (auto* control = dynamic_cast<Control*>(v)) {
      // The closure owns a reference, so the control outlives whatever its own tap removes from
      // the screen.
      auto shared = control->self<Control>();
      return Target{control, control->layoutName(), [shared] { shared->tap(); }, control};
    }
    const bool around = v != view.get();
    if (auto recognizer = tapRecognizerOf(*v)) {
      return Target{v, v->layoutName() + " (tap)", [recognizer] { recognizer->begin(); }, v, around};
    }
    // A cell counts as a row only with an index path and a table as its direct superview;
    // otherwise the climb goes on.
    if (auto* cell = dynamic_cast<TableViewCell*>(v); cell && cell->indexPath()) {
      if (auto table = dynamic_cast<TableView*>(cell->superview())) {
        auto shared = table->self<TableView>();
        // Copied so that the action doesn't depend on the cell keeping its index path until then.
        IndexPath index = *cell->indexPath();
        return Target{cell, "row " + index.description(), [shared, index] { shared->tapRow(index); }, cell, around};
      }
    }
    if (auto* cell = dynamic_cast<CollectionViewCell*>(v); cell && cell->indexPath()) {
      if (auto collection = dynamic_cast<CollectionView*>(cell->superview())) {
        auto shared = collection->self<CollectionView>();
        IndexPath index = *cell->indexPath();
        return Target{cell, "item " + index.description(), [shared, index] { shared->tapItem(index); }, cell, around};
      }
    }
  }
  return std::nullopt;
}

// The enabled controls a person sees in `view` and inside it, as the screen shows each.
void collectControls(const View& view, std::vector<std::string>& controls) {
  // A view that isn't shown ends the whole branch, so its subviews are not looked at either.
  if (!internal::isShown(view)) return;
  if (auto* control = dynamic_cast<const Control*>(&view); control && control->isEnabled()) {
    controls.push_back(internal::escapeControls(control->renderedLine()));
  }
  for (const auto& child : view.subviews()) collectControls(*child, controls);
}

// Acts on the target that `query` named as a person's touch would; a disabled control takes no
// touch, which is said.
void perform(const Target& target, const Query& query) {
  if (auto* control = dynamic_cast<const Control*>(target.view); control && !control->isEnabled()) {
    throw std::runtime_error(internal::quoted(query.text) + " is disabled: a touch does nothing");
  }
  // Marked before acting, so that effects of the action itself, such as a haptic on touch-down,
  // fall after the mark.
  internal::markDriverAction();
  target.act();
}

// The nearest view around `view` (itself included) holding exactly one shown T; none when the
// first container with any holds several.
template <class T>
std::shared_ptr<T> onlyNear(const std::shared_ptr<View>& view) {
  // Widens the search one superview at a time. For a label beside a switch in a row, the label
  // holds no switch but the row holds one, so that one is returned.
  for (View* v = view.get(); v; v = v->superview()) {
    std::vector<std::shared_ptr<View>> inside;
    internal::collectShown(v->self<View>(), inside);
    std::vector<std::shared_ptr<T>> found;
    for (const auto& candidate : inside) {
      if (auto t = std::dynamic_pointer_cast<T>(candidate)) found.push_back(t);
    }
    if (found.size() == 1) return found.front();
    // Going further up could only add more candidates, so the search gives up here.
    if (found.size() > 1) return nullptr;
  }
  return nullptr;
}

// The one T (switch or field) the query stands for, and an action on it.
template <class T>
Target nearTarget(const Query& query, const char* what, const std::function<void(T&)>& act) {
  Layer layer = internal::topLayer();
  std::vector<Target> targets;
  bool coveredMatch = false;
  for (const auto& view : layer.views) {
    if (!internal::matches(*view, query.text)) continue;
    auto t = std::dynamic_pointer_cast<T>(view);
    // A match that is itself a T is taken directly; a caption or other view stands for the T near
    // it.
    if (!t) t = onlyNear<T>(view);
    if (!t || !internal::isInteractive(*t)) continue;
    // The first layer.covered entries of the list lie under something else. The test is made on
    // the switch or field found and not on the view that matched, since the touch lands on the
    // former.
    auto position = std::find(layer.views.begin(), layer.views.end(), t) - layer.views.begin();
    if (static_cast<size_t>(position) < layer.covered) {
      // Remembered and passed on, so that chooseTarget knows a match existed even when no target
      // is left.
      coveredMatch = true;
      continue;
    }
    targets.push_back({t.get(), t->layoutName(), [t, act] { act(*t); }, t.get()});
  }
  return internal::chooseTarget(std::move(targets), query, layer, coveredMatch, what);
}

// The field being edited, when the top-most layer holds it: a field under an alert or a
// presented screen takes no typing.
TextField& editedField() {
  Layer layer = internal::topLayer();
  auto* field = dynamic_cast<TextField*>(internal::topWindow()->firstResponder());
  // The cast gives null both when nothing is first responder and when something other than a text
  // field is, so both cases end here.
  if (!field) throw std::runtime_error("no text field is being edited");
  // A layer without a top view counts as covering the field, and the message then speaks of
  // another layer.
  if (!layer.top || !field->isDescendantOf(*layer.top)) {
    throw std::runtime_error("the field being edited is covered by " +
                             (layer.top ? headline(*layer.top) : std::string("another layer")));
  }
  return *field;
}

// Both conditions are tested before each character. If the field stops being first responder
// midway, the loop ends and the remaining text stays.
void deleteAll(TextField& field) {
  while (field.isFirstResponder() && !field.text().empty()) field.deleteBackward();
}

}  // namespace

namespace {

// Gives text such as "heading: first, second", with the candidates in the order received.
std::string listed(const std::string& heading, const std::vector<AmbiguousQuery::Candidate>& candidates) {
  std::string text = heading + ":";
  for (size_t i = 0; i < candidates.size(); ++i) text += (i == 0 ? " " : ", ") + candidates[i].description;
  return text;
}

}  // namespace

// The base class is initialized before the members, so the message is built while candidates is
// still full and only then is the vector moved.
AmbiguousQuery::AmbiguousQuery(const std::string& heading, std::vector<Candidate> candidates)
    : std::runtime_error(listed(heading, candidates)), heading_(heading), candidates_(std::move(candidates)) {}

CoveredQuery::CoveredQuery(const std::string& query, const std::string& cover, std::vector<std::string> answers,
                           std::vector<std::string> closers)
    : std::runtime_error(internal::quoted(query) + " is covered by " + cover),
      answers_(std::move(answers)),
      closers_(std::move(closers)) {}

AppInBackground::AppInBackground()
    : std::runtime_error("the app is in the background, where a person cannot touch it") {}

// Requires exactly one match and throws for none or several. Unlike tap, it doesn't leave out the
// covered views of the layer, as it only looks and touches nothing.
std::shared_ptr<View> find(const std::string& query) {
  Layer layer = internal::topLayer();
  std::vector<std::shared_ptr<View>> found;
  for (const auto& view : layer.views) {
    if (internal::matches(*view, query)) found.push_back(view);
  }
  if (found.empty()) throw std::runtime_error("nothing visible matches \"" + query + "\"");
  if (found.size() > 1) {
    std::string names;
    for (const auto& v : found) names += (names.empty() ? "" : ", ") + v->layoutName();
    throw std::runtime_error("\"" + query + "\" names more than one view: " + names);
  }
  return found.front();
}

// Matches in the covered part only set a flag, and a match with nothing touchable around it adds
// no target. Bar items are added separately, before one target is chosen from the whole
// collection.
std::optional<TouchAround> tap(const Query& query) {
  Layer layer = internal::topLayer();
  std::vector<Target> targets;
  bool coveredMatch = false;
  for (size_t i = 0; i < layer.views.size(); ++i) {
    if (!internal::matches(*layer.views[i], query.text)) continue;
    if (i < layer.covered) {
      coveredMatch = true;
      continue;
    }
    if (auto target = tapTargetOf(layer.views[i])) targets.push_back(std::move(*target));
  }
  internal::addBarTargets(layer.views, layer.covered, query.text, targets);
  Target target = internal::chooseTarget(std::move(targets), query, layer, coveredMatch, "control");
  perform(target, query);
  // Empty means the touch went to a control or to the very view that was named. Otherwise the
  // caller learns which surrounding thing took it and which enabled controls are shown inside.
  if (!target.around) return std::nullopt;
  TouchAround around{target.description, {}};
  collectControls(*target.view, around.controls);
  return around;
}

void toggle(const Query& query) {
  // Goes through tap and not setOn, because a value set by code sends no events.
  perform(nearTarget<Switch>(query, "switch", [](Switch& s) { s.tap(); }), query);
}

void type(const Query& query, const std::string& text) {
  perform(nearTarget<TextField>(query, "text field", [text](TextField& f) { f.insertText(text); }), query);
}

void typeIntoFirstResponder(const std::string& text) {
  // Throws before the mark below is set, so a refused call doesn't count as a driver action.
  TextField& field = editedField();
  internal::markDriverAction();
  field.insertText(text);
}

void clear(const Query& query) {
  perform(nearTarget<TextField>(query, "text field", [](TextField& f) {
    // A field that refuses to become first responder keeps its text, and no error is raised.
    if (f.becomeFirstResponder()) deleteAll(f);
  }), query);
}

void clearFirstResponder() {
  TextField& field = editedField();
  internal::markDriverAction();
  deleteAll(field);
}

bool swipeBack() {
  Layer layer = internal::topLayer();
  // Runs from the last view down to the first uncovered one: with 5 views and 2 covered it visits
  // 4, 3 and 2. Decrementing inside the condition keeps the unsigned index from wrapping.
  for (size_t i = layer.views.size(); i-- > layer.covered;) {
    auto* controller = layer.views[i]->viewController();
    if (auto* nav = dynamic_cast<NavigationController*>(controller)) {
      internal::markDriverAction();
      // The first navigation controller found decides; if its gesture doesn't begin, no other one
      // is tried.
      return nav->interactivePopGestureRecognizer().begin();
    }
  }
  return false;
}

bool swipeDown() {
  auto window = internal::topWindow();
  const auto& layers = window->subviews();
  // Goes through the window's layers from the top and passes over those whose controller wasn't
  // presented.
  for (size_t i = layers.size(); i-- > 0;) {
    ViewController* controller = layers[i]->viewController();
    if (!controller || !controller->presentingViewController()) continue;
    auto style = controller->modalPresentationStyle();
    bool sheet = style == ModalPresentationStyle::automatic || style == ModalPresentationStyle::pageSheet ||
                 style == ModalPresentationStyle::formSheet;
    // The topmost presented controller settles the matter. If it isn't a sheet or blocks
    // dismissal, the swipe does nothing, even when a sheet lies below it.
    if (!sheet || controller->isModalInPresentation()) return false;
    internal::markDriverAction();
    controller->dismiss(true);
    return true;
  }
  return false;
}

}  // namespace ui::driver
