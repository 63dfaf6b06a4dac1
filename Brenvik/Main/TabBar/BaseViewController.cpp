/*
 * Guards the back swipe and refreshes images and blur when traits change. viewDidLoad() makes the
 * screen the delegate of the navigation controller's swipe recognizer, so
 * gestureRecognizerShouldBegin() decides on each swipe put to it. traitCollectionDidChange() walks
 * the right bar items; reloadImage() finds an item's stored asset name, and reloadedImage() loads
 * that asset afresh.
 */
#include "Brenvik/Main/TabBar/BaseViewController.h"

#include <memory>
#include <string>

#include "platform/device/SystemVersion.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

namespace brenvik {
namespace {

// The asset `name` rendered in its own colours, keeping the name for the next reload. None for an
// empty name, so that an image without a stored name is left as it is.
std::shared_ptr<ui::Image> reloadedImage(const std::string& name) {
  std::shared_ptr<ui::Image> image = ui::Image::named(name);
  if (!image) return nullptr;
  image = image->withRenderingMode(ui::ImageRenderingMode::alwaysOriginal);
  // Set after withRenderingMode(), on the very image that will be shown, since that is where the
  // next reload looks.
  image->setAccessibilityIdentifier(name);
  return image;
}

std::string storedName(const std::shared_ptr<ui::Image>& image) {
  // A missing image yields an empty name, just like an image without an identifier, so callers
  // need no separate null check.
  return image ? image->accessibilityIdentifier() : std::string();
}

void reloadImage(ui::BarButtonItem& item) {
  // Casting a null pointer gives null, so an item without a custom view fails both casts and falls
  // through to its own identifier.
  if (auto* button = dynamic_cast<ui::Button*>(item.customView().get())) {
    if (auto image = reloadedImage(storedName(button->imageView()->image()))) {
      button->setImage(image, ui::ControlStateBit::normal);
    }
  } else if (auto* imageView = dynamic_cast<ui::ImageView*>(item.customView().get())) {
    if (auto image = reloadedImage(storedName(imageView->image()))) imageView->setImage(image);
  } else if (auto image = reloadedImage(item.accessibilityIdentifier())) {
    item.setImage(image);
  }
}

}  // namespace

void BaseViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  if (auto navigation = navigationController()) {
    navigation->interactivePopGestureRecognizer().setDelegate(self<BaseViewController>());
  }
}

bool BaseViewController::gestureRecognizerShouldBegin(ui::GestureRecognizer&) {
  auto navigation = navigationController();
  // Depends on the stack, not on this screen: a root alone counts 1 and is refused, one pushed
  // screen makes 2 and is allowed. Outside a navigation controller the answer is false.
  return navigation && navigation->viewControllers().size() > 1;
}

void BaseViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
  ui::ViewController::traitCollectionDidChange(previous);
  if (!device::systemVersionAtLeast("13.0")) return;
  // Traits also change for other reasons, such as a new size class, and those need no new images.
  if (traitCollection().hasDifferentColorAppearance(previous)) {
    for (const auto& item : navigationItem().rightBarButtonItems()) reloadImage(*item);
  }
  // Stands outside the colour check, so the blur is set again on any trait change. A style other
  // than light, including an unspecified one, gets the dark blur.
  if (device::systemVersionAtLeast("15.0")) {
    if (auto tabs = tabBarController()) {
      const bool light = traitCollection().userInterfaceStyle == ui::UserInterfaceStyle::light;
      tabs->tabBar()->setScrollEdgeAppearance(
          ui::TabBarAppearance{light ? ui::BlurEffectStyle::light : ui::BlurEffectStyle::dark, std::nullopt});
    }
  }
}

}  // namespace brenvik
