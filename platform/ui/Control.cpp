/*
 * Holds a control's state flags and the actions it runs for events. Each setter calls the
 * stateDidChange hook only when the value really changes. sendActions runs the actions whose event
 * mask shares a bit with the events sent, and tap drives both parts by highlighting around the
 * touch-down.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace ui {

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  stateDidChange();
}

void Control::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  stateDidChange();
}

// Enabled and selected are read through their virtual getters, so a subclass that overrides them
// is reflected here. Disabled and selected together give 2 | 4 = 6.
ControlState Control::state() const {
  ControlState s = ControlStateBit::normal;
  if (highlighted_) s |= ControlStateBit::highlighted;
  if (!isEnabled()) s |= ControlStateBit::disabled;
  if (isSelected()) s |= ControlStateBit::selected;
  return s;
}

Control::ActionId Control::addAction(Action action, ControlEvents events) {
  ActionId id = nextId_++;
  // The shared pointer lets sendActions copy its entries without copying the functions, and keeps
  // a function alive if its action is removed while it runs.
  actions_.push_back({id, events, std::make_shared<Action>(std::move(action))});
  return id;
}

void Control::removeAction(ActionId id) {
  std::erase_if(actions_, [id](const Registered& r) { return r.id == id; });
}

void Control::removeActions(ControlEvents events) {
  // Only the given bits are cleared, so an action for touchDown and valueChanged stays registered
  // for valueChanged when touchDown is removed.
  for (auto& r : actions_) r.events &= ~events;
  std::erase_if(actions_, [](const Registered& r) { return r.events == 0; });
}

size_t Control::actionCount(ControlEvents events) const {
  return std::count_if(actions_.begin(), actions_.end(), [events](const Registered& r) { return r.events & events; });
}

void Control::sendActions(ControlEvents events) {
  // Keeps the control alive if an action drops the last other reference to it.
  auto keep = self();
  std::vector<Registered> listening;
  for (const auto& r : actions_) {
    if (r.events & events) listening.push_back(r);
  }
  for (const auto& r : listening) {
    // Looks in the live list again, so an action removed by an earlier one is skipped. One added
    // meanwhile waits for the next event, as it isn't in the copy.
    bool stillThere = std::any_of(actions_.begin(), actions_.end(), [&](const Registered& a) { return a.id == r.id; });
    if (stillThere && *r.action) (*r.action)(*this);
  }
}

void Control::tap() {
  if (!isEnabled()) return;
  setHighlighted(true);
  sendActions(ControlEvent::touchDown);
  setHighlighted(false);
  // Both events go in one call, so an action that listens for both runs once per tap.
  sendActions(ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered);
}

std::string Control::stateSuffix() const { return isEnabled() ? "" : " disabled"; }

}  // namespace ui
