#pragma once

#include <functional>
#include <memory>

#include "Brenvik/Util/BVHomeSwitchModel.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

namespace brenvik {

// What the phone and iPad switch cards share: a tile model, a switch whose thumb shows the tint
// while on, and the handler that hears each change a person makes.
class BVHomeSwitchCell : public ui::CollectionViewCell {
 public:
  using SwitchValueChangedHandler = std::function<void(bool isOn)>;

  const std::shared_ptr<const BVHomeSwitchModel>& model() const { return model_; }
  void setModel(std::shared_ptr<const BVHomeSwitchModel> model);
  void setSwitchValueChangedHandler(SwitchValueChangedHandler handler) { handler_ = std::move(handler); }

  // The switch's value-changed action: the thumb takes the tint when on and white when off, then
  // the handler hears the new value.
  void switchValueChanged(ui::Control& sender);

  // The card's switch and the label that shows its on/off word.
  virtual std::shared_ptr<ui::Switch> cardSwitch() const = 0;
  virtual std::shared_ptr<ui::Label> onOffWordLabel() const = 0;

 protected:
  // Shows the model on the card's own views.
  virtual void showModel(const BVHomeSwitchModel& model) = 0;
  // White background and on-tint, the model's tint on the thumb, rounded ends.
  static void styleSwitch(ui::Switch& control, const BVHomeSwitchModel& model);
  // Sends the switch's value changes to switchValueChanged and plays the selection haptic on
  // touch-down.
  void connectSwitch(ui::Switch& control);

 private:
  std::shared_ptr<const BVHomeSwitchModel> model_;
  SwitchValueChangedHandler handler_;
};

}  // namespace brenvik
