#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Brenvik/Main/TabBar/CBTabBarButton.h"
#include "platform/ui/Constraint.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/TabBar.h"

namespace brenvik {

// The animated tab bar: one CBTabBarButton per item in place of the system's buttons, the selected
// one unfolded. Taps are reported to the bar's delegate (the tab bar controller).
class BubbleTabBar : public ui::TabBar {
 public:
  explicit BubbleTabBar(ui::Rect frame = {});

  void setItems(std::vector<std::shared_ptr<ui::TabBarItem>> items, bool animated = false) override;
  // An item of the bar selects its button without animation; none folds every button.
  void setSelectedItem(std::shared_ptr<ui::TabBarItem> item) override;
  // Buttons follow the tint unless their item carries its own.
  void setTintColor(std::optional<ui::Color> color) override;
  // The bar tint follows the background.
  void setBackgroundColor(std::optional<ui::Color> color) override;
  void safeAreaInsetsDidChange() override;

  // Shows the button at `index` as the selected one; an index past the buttons changes nothing.
  void select(size_t index, bool animated);
  // The touch-up-inside action of every button.
  void btnPressed(ui::Control& sender);

  const std::vector<std::shared_ptr<CBTabBarButton>>& buttons() const { return buttons_; }
  const std::shared_ptr<ui::View>& container() const { return container_; }
  const std::vector<std::shared_ptr<ui::LayoutGuide>>& spaceLayoutGuides() const { return spaceLayoutGuides_; }
  double animationDuration() const { return animationDuration_; }

 private:
  void reloadViews();
  std::vector<std::shared_ptr<CBTabBarButton>> makeButtons(const std::vector<std::shared_ptr<ui::TabBarItem>>& items);
  // Unfolds the button at `index` and folds the others (all of them without an index).
  void showSelected(std::optional<size_t> index, double duration);

  std::vector<std::shared_ptr<CBTabBarButton>> buttons_;
  double animationDuration_ = 0.3;
  std::shared_ptr<ui::View> container_ = std::make_shared<ui::View>();
  std::shared_ptr<ui::Constraint> csContainerBottom_;
  std::vector<std::shared_ptr<ui::LayoutGuide>> spaceLayoutGuides_;
};

}  // namespace brenvik
