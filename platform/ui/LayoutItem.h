#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Shared.h"

namespace ui {

class Constraint;

enum class LayoutAttribute { left, right, top, bottom, leading, trailing, width, height, centerX, centerY, notAnAttribute };
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

const char* attributeName(LayoutAttribute attribute);

class LayoutItem;

// One attribute of a view or layout guide, from which constraints are made.
struct Anchor {
  LiveRef<LayoutItem> item;
  LayoutAttribute attribute = LayoutAttribute::notAnAttribute;

  std::shared_ptr<Constraint> constraintEqualTo(const Anchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintEqualTo(const Anchor& other, double multiplier, double constant) const;
  std::shared_ptr<Constraint> constraintGreaterThanOrEqualTo(const Anchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintLessThanOrEqualTo(const Anchor& other, double constant = 0) const;
  std::shared_ptr<Constraint> constraintEqualToConstant(double constant) const;
  std::shared_ptr<Constraint> constraintGreaterThanOrEqualToConstant(double constant) const;
  std::shared_ptr<Constraint> constraintLessThanOrEqualToConstant(double constant) const;
};

// A view or a layout guide: something constraints can name. Holds the active constraints whose
// first item it is.
class LayoutItem : public Shared<LayoutItem> {
 public:
  virtual ~LayoutItem();

  const Lifetime& lifetime() const { return lifetime_; }
  // A short name for constraint descriptions: the class name, with the accessibility identifier or
  // guide identifier when there is one.
  virtual std::string layoutName() const = 0;

  Anchor anchor(LayoutAttribute attribute) { return {this, attribute}; }
  Anchor leftAnchor() { return anchor(LayoutAttribute::left); }
  Anchor rightAnchor() { return anchor(LayoutAttribute::right); }
  Anchor topAnchor() { return anchor(LayoutAttribute::top); }
  Anchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
  Anchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
  Anchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
  Anchor widthAnchor() { return anchor(LayoutAttribute::width); }
  Anchor heightAnchor() { return anchor(LayoutAttribute::height); }
  Anchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
  Anchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }

  // Active constraints whose first item this is, in activation order.
  const std::vector<std::shared_ptr<Constraint>>& constraints() const { return constraints_; }

 protected:
  LayoutItem() = default;

 private:
  friend class Constraint;

  Lifetime lifetime_;
  std::vector<std::shared_ptr<Constraint>> constraints_;
};

}  // namespace ui
