#pragma once

#include <string>

#include "platform/ui/LayoutItem.h"

namespace ui {

class View;

// A rectangle in a view's layout that takes part in constraints without being drawn.
class LayoutGuide : public LayoutItem {
 public:
  LayoutGuide() = default;

  View* owningView() const { return owningView_.get(); }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  std::string layoutName() const override;

 private:
  friend class View;

  LiveRef<View> owningView_;
  std::string identifier_;
};

}  // namespace ui
