#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/ViewController.h"

namespace notivo {

// The launch-screen window's root controller: it keeps the window in portrait.
class OLPADViewController : public ui::ViewController {
 public:
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const {
    return orientation == ui::InterfaceOrientation::portrait;
  }
  bool shouldAutorotate() const override { return false; }
  unsigned supportedInterfaceOrientations() const override { return ui::kInterfaceOrientationMaskPortrait; }
};

// The navigation controller a web page is pushed on: the controller itself when it is one, the
// lookup on the selected tab of a tab bar controller, else the controller's own navigation
// controller (none when it has none).
std::shared_ptr<ui::NavigationController> olpNavigationController(const std::shared_ptr<ui::ViewController>& controller);

}  // namespace notivo
