#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/LayoutItem.h"

namespace ui {

inline constexpr float kLayoutPriorityRequired = 1000;
inline constexpr float kLayoutPriorityDefaultHigh = 750;
inline constexpr float kLayoutPriorityDefaultLow = 250;

// A recorded layout constraint: first.attribute relation second.attribute * multiplier + constant.
// Nothing solves it; tests and screens read it back. While active it is held by its first item.
class Constraint : public Shared<Constraint> {
 public:
  static std::shared_ptr<Constraint> make(const Anchor& first, LayoutRelation relation, const Anchor& second,
                                          double multiplier = 1, double constant = 0);
  // A constant-only constraint (a width or height).
  static std::shared_ptr<Constraint> make(const Anchor& first, LayoutRelation relation, double constant);

  static void activate(const std::vector<std::shared_ptr<Constraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints);

  LayoutItem* firstItem() const { return first_.item.get(); }
  LayoutAttribute firstAttribute() const { return first_.attribute; }
  LayoutItem* secondItem() const { return second_.item.get(); }
  LayoutAttribute secondAttribute() const { return second_.attribute; }
  LayoutRelation relation() const { return relation_; }
  double multiplier() const { return multiplier_; }

  double constant() const { return constant_; }
  void setConstant(double constant) { constant_ = constant; }
  float priority() const { return priority_; }
  void setPriority(float priority) { priority_ = priority; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  bool isActive() const { return active_; }
  // Activating a constraint whose first item is gone does nothing.
  void setActive(bool active);

  // True when both constraints relate the same items and attributes the same way.
  bool sameRelationAs(const Constraint& other) const;

  // "Label.leading == View.leading + 16", with " * 0.5" and " @750" when not 1 and required.
  std::string description() const;

 private:
  friend class LayoutItem;

  Constraint() = default;

  Anchor first_;
  Anchor second_;
  LayoutRelation relation_ = LayoutRelation::equal;
  double multiplier_ = 1;
  double constant_ = 0;
  float priority_ = kLayoutPriorityRequired;
  bool active_ = false;
  std::string identifier_;
};

}  // namespace ui
