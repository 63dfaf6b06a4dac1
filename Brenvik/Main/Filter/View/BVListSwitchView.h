#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/View.h"

namespace brenvik {

// A title on the left and a switch on the right, each centred vertically with a 16-point inset.
// Every touch on the switch plays the selection haptic. Its user sets the text and the state.
class BVListSwitchView : public ui::View {
 public:
  explicit BVListSwitchView(ui::Rect frame = {});

  const std::shared_ptr<ui::Label>& titleLabel();
  const std::shared_ptr<ui::Switch>& onOff();

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Switch> onOff_;
};

}  // namespace brenvik
