/*
 * Carries the behaviour shared by the switch cards: setModel stores a model and has the subclass
 * show it, and a switch change recolours the thumb before the handler hears it.
 */
#include "Brenvik/Main/Home/View/BVHomeSwitchCell.h"

#include "platform/Haptica/Haptic.h"

namespace brenvik {

void BVHomeSwitchCell::setModel(std::shared_ptr<const BVHomeSwitchModel> model) {
  model_ = std::move(model);
  // A null model is stored, but the views keep showing the previous one.
  if (model_) showModel(*model_);
}

void BVHomeSwitchCell::styleSwitch(ui::Switch& control, const BVHomeSwitchModel& model) {
  control.setBackgroundColor(ui::Color::whiteColor());
  control.setOnTintColor(ui::Color::whiteColor());
  control.setThumbTintColor(model.switchTintColor());
  control.layer().cornerRadius = control.frame().height() / 2;
}

void BVHomeSwitchCell::connectSwitch(ui::Switch& control) {
  // The action refers to the cell without owning it and does nothing once the cell is gone.
  ui::LiveRef<ui::View> cell(this);
  control.addAction(
      [cell](ui::Control& sender) {
        if (auto* self = static_cast<BVHomeSwitchCell*>(cell.get())) self->switchValueChanged(sender);
      },
      ui::ControlEvent::valueChanged);
  haptica::addHaptic(control, haptica::Haptic::selection(), ui::ControlEvent::touchDown);
}

void BVHomeSwitchCell::switchValueChanged(ui::Control& sender) {
  auto* control = dynamic_cast<ui::Switch*>(&sender);
  if (!control) return;
  if (model_) control->setThumbTintColor(control->isOn() ? model_->switchTintColor() : ui::Color::whiteColor());
  if (handler_) handler_(control->isOn());
}

}  // namespace brenvik
