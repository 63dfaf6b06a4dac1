#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Target.h"
#include "platform/ui/View.h"

namespace ui {

// Control events, combinable as bits: ui::ControlEvent::touchUpInside.
using ControlEvents = unsigned;
namespace ControlEvent {
enum : ControlEvents {
  touchDown = 1u << 0,
  touchUpInside = 1u << 6,
  touchUpOutside = 1u << 7,
  valueChanged = 1u << 12,
  primaryActionTriggered = 1u << 13,
  editingDidBegin = 1u << 16,
  editingChanged = 1u << 17,
  editingDidEnd = 1u << 18,
  allEvents = 0xFFFFFFFFu,
};
}  // namespace ControlEvent

// Control states, combinable as bits; normal is none of them.
using ControlState = unsigned;
namespace ControlStateBit {
enum : ControlState { normal = 0, highlighted = 1u << 0, disabled = 1u << 1, selected = 1u << 2 };
}  // namespace ControlStateBit

// A view that sends actions for events. Actions run in the order they were added.
class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  using ActionId = uint64_t;

  explicit Control(Rect frame = {}) : View(frame) {}

  virtual bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  virtual bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  ControlState state() const;

  ActionId addAction(Action action, ControlEvents events);
  // The target is held weakly; a method with or without the sender.
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*action)(Control&), ControlEvents events) {
    auto call = targetAction(target, action);
    return addAction([call](Control& sender) { call(sender); }, events);
  }
  template <class T>
  ActionId addTarget(const std::shared_ptr<T>& target, void (T::*action)(), ControlEvents events) {
    auto call = targetAction(target, action);
    return addAction([call](Control&) { call(); }, events);
  }
  void removeAction(ActionId id);
  void removeActions(ControlEvents events);
  // How many actions listen for any of `events`.
  size_t actionCount(ControlEvents events) const;
  void sendActions(ControlEvents events);

  // What a person's tap sends: touch-down, then touch-up-inside. A tap on a disabled control sends
  // nothing.
  virtual void tap();

 protected:
  // Called after enabled, selected or highlighted changed.
  virtual void stateDidChange() {}
  // " disabled" when disabled, for rendered lines.
  std::string stateSuffix() const;

 private:
  struct Registered {
    ActionId id;
    ControlEvents events;
    std::shared_ptr<Action> action;
  };

  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  ActionId nextId_ = 1;
  std::vector<Registered> actions_;
};

}  // namespace ui
