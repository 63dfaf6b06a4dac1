#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace ui {

class TabBar;

enum class BlurEffectStyle { light, dark, regular, prominent };

// How a bar draws its background.
struct TabBarAppearance {
  std::optional<BlurEffectStyle> backgroundEffect;
  std::optional<Color> backgroundColor;
  bool operator==(const TabBarAppearance&) const = default;
};

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  // A person tapped the item's button.
  virtual void tabBar(TabBar& tabBar, const std::shared_ptr<TabBarItem>& item) {}
};

// The bar of a tab bar controller. It shows one system button per item (type name
// "UITabBarButton"); a subclass may replace them with buttons of its own.
class TabBar : public View {
 public:
  explicit TabBar(Rect frame = {});

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  virtual void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
  const std::shared_ptr<TabBarItem>& selectedItem() const { return selectedItem_; }
  virtual void setSelectedItem(std::shared_ptr<TabBarItem> item);

  const std::optional<Color>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color) { barTintColor_ = std::move(color); }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  const std::optional<Color>& unselectedItemTintColor() const { return unselectedItemTint_; }
  void setUnselectedItemTintColor(std::optional<Color> color) { unselectedItemTint_ = std::move(color); }
  const std::optional<TabBarAppearance>& standardAppearance() const { return standardAppearance_; }
  void setStandardAppearance(std::optional<TabBarAppearance> appearance) { standardAppearance_ = std::move(appearance); }
  const std::optional<TabBarAppearance>& scrollEdgeAppearance() const { return scrollEdgeAppearance_; }
  void setScrollEdgeAppearance(std::optional<TabBarAppearance> appearance) { scrollEdgeAppearance_ = std::move(appearance); }

  std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }

  // Sets the selected item without the setter's side effects, as the tab bar controller does.
  void markSelected(std::shared_ptr<TabBarItem> item) { selectedItem_ = std::move(item); }

  std::string renderedLine() const override { return "tab bar"; }

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::shared_ptr<TabBarItem> selectedItem_;
  std::optional<Color> barTintColor_;
  bool translucent_ = true;
  std::optional<Color> unselectedItemTint_;
  std::optional<TabBarAppearance> standardAppearance_;
  std::optional<TabBarAppearance> scrollEdgeAppearance_;
  std::weak_ptr<TabBarDelegate> delegate_;
};

// The system's button for one item.
class TabBarButton : public Control {
 public:
  TabBarButton(TabBar& bar, std::shared_ptr<TabBarItem> item);

  std::string typeName() const override { return "UITabBarButton"; }
  const std::shared_ptr<TabBarItem>& item() const { return item_; }
  // Reports the item to the bar's delegate.
  void tap() override;
  // tab "title", with " selected" for the bar's selected item.
  std::string renderedLine() const override;

 private:
  LiveRef<TabBar> bar_;
  std::shared_ptr<TabBarItem> item_;
};

}  // namespace ui
