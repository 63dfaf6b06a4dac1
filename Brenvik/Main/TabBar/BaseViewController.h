#pragma once

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace brenvik {

// The base of every full screen. It refuses the back swipe on the root screen of a navigation
// stack, and reloads its bar-button images and the tab bar's blur when the appearance changes.
//
// A right bar-button image that should follow the appearance names its asset in an accessibility
// identifier: that of the image shown in a custom button or image view, else the item's own.
class BaseViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
 public:
  using ui::ViewController::ViewController;

  void viewDidLoad() override;
  void traitCollectionDidChange(const ui::TraitCollection& previous) override;
  bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;
};

}  // namespace brenvik
