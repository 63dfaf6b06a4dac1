/*
 * Narrows the targets that match a query down to one, or throws an error that says why that is not
 * possible. chooseTarget() first removes duplicates and enclosing targets, then applies the
 * query's `within`, then its number, and accepts what is left only if it is a single target. The
 * picks suggested for an ambiguous query are tested with the same `within` filter, so a suggested
 * text does select its target. addBarTargets() finds bar items and back buttons, both as targets
 * and to tell whether a name lies beneath the top layer.
 */
#include "platform/ui/internal/TargetChoice.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/internal/Quote.h"

namespace ui::internal {
namespace {

bool itemMatches(const BarButtonItem& item, const std::string& query) {
  if (item.accessibilityIdentifier() == query || item.title() == query) return true;
  if (item.image() && item.image()->name() == query) return true;
  // Only the custom view itself is compared, not the views inside it.
  return item.customView() && internal::matches(*item.customView(), query);
}

bool holds(const View& outer, const Target& target) {
  // A target without a view lies in no view, so it never counts as held.
  return target.view && (target.view == &outer || target.view->isDescendantOf(outer));
}

bool holdsAnyOther(const View& outer, const Target& one, const std::vector<Target>& targets) {
  // Targets are told apart by identity, so another entry for the same thing does not count as
  // another.
  return std::any_of(targets.begin(), targets.end(),
                     [&](const Target& other) { return other.identity != one.identity && holds(outer, other); });
}

bool shows(const View& view, const std::string& text) {
  // A hidden view ends the search, so text in its subtree cannot be used to pick a target.
  if (!isShown(view)) return false;
  if (matches(view, text)) return true;
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [&](const auto& child) { return shows(*child, text); });
}

bool isRowOrItem(const View& view) {
  return dynamic_cast<const TableViewCell*>(&view) || dynamic_cast<const CollectionViewCell*>(&view);
}

// Whether the nearest view around the target that shows `within` holds no other target; for a
// target in a row or item, that view lies within the row or item.
bool isWithin(const Target& target, const std::string& within, const std::vector<Target>& targets) {
  for (const View* v = target.view; v; v = v->superview()) {
    // Climbs outward from the target. With "Delete" in the rows "Milk" and "Eggs" and `within`
    // "Milk", the first one reaches its row, which shows "Milk" and holds no other target, and is
    // kept. The second reaches the row "Eggs" and stops there.
    if (shows(*v, within)) return !holdsAnyOther(*v, target, targets);
    // Comes after the text check, so the row's own text still counts. Without this stop the climb
    // would reach the table, which shows the texts of all rows.
    if (isRowOrItem(*v)) return false;
  }
  return false;
}

std::vector<Target> keptWithin(const std::vector<Target>& targets, const std::string& within) {
  std::vector<Target> kept;
  for (const Target& t : targets) {
    // Each target is judged against the full list, not against those kept so far, so the outcome
    // does not depend on the order.
    if (isWithin(t, within, targets)) kept.push_back(t);
  }
  return kept;
}

// The texts shown in a view and inside it, labels' first, then other texts and identifiers, each
// in drawing order.
void gatherTexts(const View& view, std::vector<std::string>& labels, std::vector<std::string>& others) {
  if (!isShown(view)) return;
  for (const std::string& text : textsOf(view)) (dynamic_cast<const Label*>(&view) ? labels : others).push_back(text);
  if (!view.accessibilityIdentifier().empty()) others.push_back(view.accessibilityIdentifier());
  for (const auto& child : view.subviews()) gatherTexts(*child, labels, others);
}

// A text of the target's own part of the screen (the largest view around it that holds no other
// target) that picks it alone among `targets` and fits on a command line.
std::optional<std::string> ownText(const Target& target, const std::vector<Target>& targets, const std::string& query) {
  if (!target.view) return std::nullopt;
  // Grows from the target's view up to the last ancestor that is still its alone; for a button in
  // a list of rows that is typically the row.
  const View* own = target.view;
  while (own->superview() && !holdsAnyOther(*own->superview(), target, targets)) own = own->superview();
  std::vector<std::string> labels;
  std::vector<std::string> others;
  gatherTexts(*own, labels, others);
  // Labels go first because the first text that works is returned, and a label is what a person
  // reads.
  labels.insert(labels.end(), others.begin(), others.end());
  for (const std::string& text : labels) {
    // The query's own text is no help in telling its matches apart.
    if (text == query || text.find_first_of("\n\r") != std::string::npos) continue;
    std::vector<Target> kept = keptWithin(targets, text);
    // Tried out with the real filter: a text that keeps two targets, or a different one, is passed
    // over.
    if (kept.size() == 1 && kept.front().identity == target.identity) return text;
  }
  return std::nullopt;
}

// As the screen text shows the target, and the row or item it sits in.
std::string describe(const Target& target) {
  if (!target.view) return target.description;
  std::string line = target.view->renderedLine();
  if (line.empty()) line = target.description;
  // Starts at the parent, so a row that is itself the target is not described as sitting in
  // itself.
  for (const View* v = target.view->superview(); v; v = v->superview()) {
    if (isRowOrItem(*v)) {
      line += " in " + v->renderedLine();
      break;
    }
  }
  return escapeControls(line);
}

[[noreturn]] void throwAmbiguous(const std::vector<Target>& targets, const driver::Query& query, const char* what) {
  std::vector<driver::AmbiguousQuery::Candidate> candidates;
  for (size_t i = 0; i < targets.size(); ++i) {
    // A query that already has a `within` keeps it and gets a number instead, since a pick has
    // room for one `within` only.
    std::optional<std::string> own = query.within ? std::nullopt : ownText(targets[i], targets, query.text);
    // The number is i + 1 in the list as already filtered, the same list chooseTarget() counts in,
    // so repeating the query with it gives this target.
    driver::Query pick = own ? driver::Query(query.text, own, std::nullopt) : driver::Query(query.text, query.within, i + 1);
    candidates.push_back({describe(targets[i]), std::move(pick)});
  }
  throw driver::AmbiguousQuery(ui::internal::quoted(query.text) + " names more than one " + what, std::move(candidates));
}

// Whether the query names a view or bar item beneath the top layer.
bool namesBeneath(const std::string& query, const Layer& layer) {
  const auto named = [&](const std::shared_ptr<View>& view) { return matches(*view, query); };
  if (std::any_of(layer.beneath.begin(), layer.beneath.end(), named)) return true;
  std::vector<Target> barTargets;
  // Bar items are looked up through their navigation bar, so they need a second pass. The targets
  // serve only to see whether there are any; none is tapped.
  addBarTargets(layer.beneath, 0, query, barTargets);
  return !barTargets.empty();
}

// The titles of an alert's actions; none for any other layer.
std::vector<std::string> answersOf(const View& top) {
  std::vector<std::string> answers;
  if (auto* alert = dynamic_cast<const AlertController*>(top.viewController())) {
    for (const auto& action : alert->actions()) answers.push_back(action->title());
  }
  return answers;
}

// The names of the shown, enabled buttons in `view`, each by its identifier or else its title.
void collectButtonNames(const View& view, std::vector<std::string>& names) {
  if (!isShown(view)) return;
  if (auto* button = dynamic_cast<const Button*>(&view); button && button->isEnabled() && isInteractive(*button)) {
    // The identifier is preferred to the title; a button with neither is left out, as there is no
    // name to tap it by.
    const std::string& name = button->accessibilityIdentifier().empty() ? button->currentTitle()
                                                                        : button->accessibilityIdentifier();
    if (!name.empty()) names.push_back(name);
  }
  for (const auto& child : view.subviews()) collectButtonNames(*child, names);
}

// The buttons of a layer laid over the whole screen without a screen of its own (a card); none
// for a screen or alert.
std::vector<std::string> closersOf(const View& top) {
  std::vector<std::string> names;
  // A view with a controller is a screen or an alert, and for those no closing buttons are
  // offered.
  if (!top.viewController()) collectButtonNames(top, names);
  return names;
}

// Why nothing matched.
[[noreturn]] void throwMissing(const driver::Query& query, const Layer& layer, bool coveredByProgress, const char* what) {
  const std::string text = ui::internal::quoted(query.text);
  // The progress display is named first, before any look beneath the layer, because it is the
  // nearer obstacle.
  if (coveredByProgress) throw std::runtime_error(text + " is covered by the progress display");
  // `top` is null when the window has no layer; the calls below dereference it.
  if (layer.top && namesBeneath(query.text, layer)) {
    throw driver::CoveredQuery(query.text, headline(*layer.top), answersOf(*layer.top), closersOf(*layer.top));
  }
  throw std::runtime_error("no visible " + std::string(what) + " matches " + text);
}

}  // namespace

void addBarTargets(const std::vector<std::shared_ptr<View>>& views, size_t from, const std::string& query,
                   std::vector<Target>& targets) {
  // Bars before `from` are skipped, which lets a caller leave out views that cannot be touched.
  for (size_t i = from; i < views.size(); ++i) {
    auto* bar = dynamic_cast<NavigationBar*>(views[i].get());
    if (!bar) continue;
    auto nav = bar->navigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    if (!top) continue;
    NavigationItem& item = top->navigationItem();
    for (const auto* list : {&item.leftBarButtonItems(), &item.rightBarButtonItems()}) {
      for (const auto& barItem : *list) {
        if (itemMatches(*barItem, query)) {
          // The action holds the item itself, so it can still be tapped after the bar's list has
          // changed.
          targets.push_back({barItem.get(), "bar item " + barItem->renderedText(), [barItem] { barItem->tap(); }});
        }
      }
    }
    auto back = bar->backButtonTitle();
    // "Back" works for any back button, whatever its title. Without a title there is no back
    // target.
    if (back && (*back == query || query == "Back")) {
      targets.push_back({bar, "back button", [nav] { nav->popViewController(true); }});
    }
  }
}

// Keeps the first entry for each identity, then drops each target whose view encloses another
// target's view. If a row and the button in it both match, the button remains. The order is kept,
// as numbers in a query count along it.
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

// Takes the list by value because each step below shrinks it in place.
Target chooseTarget(std::vector<Target> targets, const driver::Query& query, const Layer& layer,
                    bool coveredByProgress, const char* what) {
  dedupe(targets);
  if (targets.empty()) throwMissing(query, layer, coveredByProgress, what);
  if (query.within) {
    // Filters before the number is read, so "the second one" means the second within that part of
    // the screen.
    targets = keptWithin(targets, *query.within);
    if (targets.empty()) {
      throw std::runtime_error("no visible " + std::string(what) + " matches " + ui::internal::quoted(query.text) + " in " +
                               ui::internal::quoted(*query.within));
    }
  }
  if (query.number) {
    // Numbers start at 1: with three targets, 2 gives index 1, while 0 and 4 throw.
    if (*query.number < 1 || *query.number > targets.size()) {
      throw std::runtime_error("number " + std::to_string(*query.number) + " is past the " +
                               std::to_string(targets.size()) + " that " + ui::internal::quoted(query.text) + " names");
    }
    return std::move(targets[*query.number - 1]);
  }
  // The list cannot be empty here, as both empty cases have thrown above, so front() is valid once
  // this check passes.
  if (targets.size() > 1) throwAmbiguous(targets, query, what);
  return std::move(targets.front());
}

}  // namespace ui::internal
