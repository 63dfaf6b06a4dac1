#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/ui/Constraint.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

// One line of a constraint closure: attributes of the view, a relation to a target, then offsets,
// insets, multipliers and a priority.
//
//   view->makeConstraints([&](ui::ConstraintMaker& make) {
//     make.left().right().equalToSuperview().inset(16);
//     make.top().equalTo(header->bottomAnchor()).offset(10);
//     make.height().equalTo(44);
//     bottom = make.bottom().equalToSuperview().constraint();
//   });
//
// Targets: an anchor (that attribute), a view or guide (the same attribute), the superview, or a
// number (a width or height constant; for other attributes, the superview's same attribute plus
// the number). inset moves an edge inwards: +n for left, top and leading, -n for right, bottom and
// trailing, -2n for width and height; offset adds n to every attribute.
class ConstraintDescription {
 public:
  ConstraintDescription& left() { return add(LayoutAttribute::left); }
  ConstraintDescription& right() { return add(LayoutAttribute::right); }
  ConstraintDescription& top() { return add(LayoutAttribute::top); }
  ConstraintDescription& bottom() { return add(LayoutAttribute::bottom); }
  ConstraintDescription& leading() { return add(LayoutAttribute::leading); }
  ConstraintDescription& trailing() { return add(LayoutAttribute::trailing); }
  ConstraintDescription& width() { return add(LayoutAttribute::width); }
  ConstraintDescription& height() { return add(LayoutAttribute::height); }
  ConstraintDescription& centerX() { return add(LayoutAttribute::centerX); }
  ConstraintDescription& centerY() { return add(LayoutAttribute::centerY); }
  ConstraintDescription& edges();
  ConstraintDescription& size();
  ConstraintDescription& center();

  ConstraintDescription& equalTo(const Anchor& anchor) { return relate(LayoutRelation::equal, anchor); }
  ConstraintDescription& equalTo(LayoutItem& item) { return relate(LayoutRelation::equal, &item); }
  ConstraintDescription& equalTo(const std::shared_ptr<View>& view);
  ConstraintDescription& equalTo(double constant) { return relate(LayoutRelation::equal, constant); }
  ConstraintDescription& equalTo(Size size) { return relate(LayoutRelation::equal, size); }
  ConstraintDescription& equalToSuperview() { return relate(LayoutRelation::equal, Superview{}); }
  ConstraintDescription& greaterThanOrEqualTo(const Anchor& anchor) { return relate(LayoutRelation::greaterThanOrEqual, anchor); }
  ConstraintDescription& greaterThanOrEqualTo(double constant) { return relate(LayoutRelation::greaterThanOrEqual, constant); }
  ConstraintDescription& greaterThanOrEqualToSuperview() { return relate(LayoutRelation::greaterThanOrEqual, Superview{}); }
  ConstraintDescription& lessThanOrEqualTo(const Anchor& anchor) { return relate(LayoutRelation::lessThanOrEqual, anchor); }
  ConstraintDescription& lessThanOrEqualTo(double constant) { return relate(LayoutRelation::lessThanOrEqual, constant); }
  ConstraintDescription& lessThanOrEqualToSuperview() { return relate(LayoutRelation::lessThanOrEqual, Superview{}); }

  ConstraintDescription& offset(double amount);
  ConstraintDescription& inset(double amount) { return inset(EdgeInsets{amount, amount, amount, amount}); }
  ConstraintDescription& inset(EdgeInsets insets);
  ConstraintDescription& multipliedBy(double multiplier);
  ConstraintDescription& dividedBy(double divisor) { return multipliedBy(1 / divisor); }
  ConstraintDescription& priority(float priority);

  // The first constraint this line makes (made now if not yet).
  std::shared_ptr<Constraint> constraint();
  // All constraints this line makes, one per attribute.
  const std::vector<std::shared_ptr<Constraint>>& constraints();

 private:
  friend class ConstraintMaker;
  struct Superview {};
  using Target = std::variant<std::monostate, Anchor, LayoutItem*, double, Size, Superview>;

  explicit ConstraintDescription(View& view) : view_(&view) {}
  ConstraintDescription& add(LayoutAttribute attribute);
  ConstraintDescription& relate(LayoutRelation relation, Target target);
  std::shared_ptr<Constraint> build(LayoutAttribute attribute, size_t index) const;

  View* view_;
  std::vector<LayoutAttribute> attributes_;
  LayoutRelation relation_ = LayoutRelation::equal;
  Target target_;
  std::vector<double> constants_;
  double multiplier_ = 1;
  float priority_ = kLayoutPriorityRequired;
  std::vector<std::shared_ptr<Constraint>> made_;
};

// Collects the lines of one closure; see View::makeConstraints.
class ConstraintMaker {
 public:
  explicit ConstraintMaker(View& view) : view_(view) {}
  ConstraintMaker(const ConstraintMaker&) = delete;
  ConstraintMaker& operator=(const ConstraintMaker&) = delete;

  ConstraintDescription& left() { return line().left(); }
  ConstraintDescription& right() { return line().right(); }
  ConstraintDescription& top() { return line().top(); }
  ConstraintDescription& bottom() { return line().bottom(); }
  ConstraintDescription& leading() { return line().leading(); }
  ConstraintDescription& trailing() { return line().trailing(); }
  ConstraintDescription& width() { return line().width(); }
  ConstraintDescription& height() { return line().height(); }
  ConstraintDescription& centerX() { return line().centerX(); }
  ConstraintDescription& centerY() { return line().centerY(); }
  ConstraintDescription& edges() { return line().edges(); }
  ConstraintDescription& size() { return line().size(); }
  ConstraintDescription& center() { return line().center(); }

  // Every constraint of every line, in order.
  std::vector<std::shared_ptr<Constraint>> constraints();

 private:
  ConstraintDescription& line();

  View& view_;
  std::vector<std::unique_ptr<ConstraintDescription>> lines_;
};

}  // namespace ui
