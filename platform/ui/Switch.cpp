/*
 * Flips the state between the two events, so isOn() already gives the new value when value-changed
 * is sent.
 */
#include "platform/ui/Switch.h"

namespace ui {

void Switch::tap() {
  if (!isEnabled()) return;
  auto keep = self();
  sendActions(ControlEvent::touchDown);
  on_ = !on_;
  sendActions(ControlEvent::valueChanged);
}

std::string Switch::renderedLine() const { return std::string("switch ") + (on_ ? "[on]" : "[off]") + stateSuffix(); }

}  // namespace ui
