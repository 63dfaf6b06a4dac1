#pragma once

#include <memory>
#include <optional>

#include "platform/ui/View.h"

namespace ui {

class NavigationController;

// The bar at the top of a navigation controller: the top screen's title, its bar-button items and
// the back button.
class NavigationBar : public View {
 public:
  // Defaults every new bar takes, as the platform's appearance proxy gives them.
  struct Appearance {
    bool prefersLargeTitles = false;
  };
  static Appearance& appearance();

  explicit NavigationBar(Rect frame = {});

  bool prefersLargeTitles() const { return prefersLargeTitles_; }
  void setPrefersLargeTitles(bool prefers) { prefersLargeTitles_ = prefers; }
  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color) { barTintColor_ = std::move(color); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }

  std::shared_ptr<NavigationController> navigationController() const { return navigationController_.lock(); }
  void setNavigationController(std::weak_ptr<NavigationController> controller) {
    navigationController_ = std::move(controller);
  }
  // The back button's title when the top screen shows one: the previous screen's title, or "Back".
  std::optional<std::string> backButtonTitle() const;

  // navigation bar "Title" < "Back" left [..] right [..]
  std::string renderedLine() const override;

 private:
  bool prefersLargeTitles_;
  std::optional<Color> barTintColor_;
  bool translucent_ = true;
  std::weak_ptr<NavigationController> navigationController_;
};

}  // namespace ui
