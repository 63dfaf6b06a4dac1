#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/TabBarItem.h"

namespace brenvik {

// A tab bar item that can carry its button's own tint and a right-to-left flag.
class CBTabBarItem : public ui::TabBarItem {
 public:
  using ui::TabBarItem::TabBarItem;

  const std::optional<ui::Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<ui::Color> color) { tintColor_ = std::move(color); }
  bool rightToLeft() const { return rightToLeft_; }
  void setRightToLeft(bool rightToLeft) { rightToLeft_ = rightToLeft; }

 private:
  std::optional<ui::Color> tintColor_;
  bool rightToLeft_ = false;
};

}  // namespace brenvik
