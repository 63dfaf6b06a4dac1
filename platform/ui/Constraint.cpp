/*
 * Records constraints between layout items and prints them as text. The anchor methods all go
 * through make, which returns an inactive constraint. Activating it puts a shared pointer in the
 * first item's list and deactivating takes it out, so that list and the active flag have to change
 * together. An item that is destroyed clears the flag of each constraint still in its list.
 */
#include "platform/ui/Constraint.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ui {
namespace {

std::string number(double value) {
  // Default stream formatting keeps six significant digits and drops trailing zeros, so 16.0
  // prints as 16 and 0.5 as 0.5.
  std::ostringstream out;
  out << value;
  return out.str();
}

const char* relationSymbol(LayoutRelation relation) {
  switch (relation) {
    case LayoutRelation::lessThanOrEqual: return "<=";
    case LayoutRelation::equal: return "==";
    case LayoutRelation::greaterThanOrEqual: return ">=";
  }
  return "==";
}

}  // namespace

const char* attributeName(LayoutAttribute attribute) {
  switch (attribute) {
    case LayoutAttribute::left: return "left";
    case LayoutAttribute::right: return "right";
    case LayoutAttribute::top: return "top";
    case LayoutAttribute::bottom: return "bottom";
    case LayoutAttribute::leading: return "leading";
    case LayoutAttribute::trailing: return "trailing";
    case LayoutAttribute::width: return "width";
    case LayoutAttribute::height: return "height";
    case LayoutAttribute::centerX: return "centerX";
    case LayoutAttribute::centerY: return "centerY";
    case LayoutAttribute::notAnAttribute: return "notAnAttribute";
  }
  return "notAnAttribute";
}

std::shared_ptr<Constraint> Anchor::constraintEqualTo(const Anchor& other, double constant) const {
  return Constraint::make(*this, LayoutRelation::equal, other, 1, constant);
}
std::shared_ptr<Constraint> Anchor::constraintEqualTo(const Anchor& other, double multiplier, double constant) const {
  return Constraint::make(*this, LayoutRelation::equal, other, multiplier, constant);
}
std::shared_ptr<Constraint> Anchor::constraintGreaterThanOrEqualTo(const Anchor& other, double constant) const {
  return Constraint::make(*this, LayoutRelation::greaterThanOrEqual, other, 1, constant);
}
std::shared_ptr<Constraint> Anchor::constraintLessThanOrEqualTo(const Anchor& other, double constant) const {
  return Constraint::make(*this, LayoutRelation::lessThanOrEqual, other, 1, constant);
}
std::shared_ptr<Constraint> Anchor::constraintEqualToConstant(double constant) const {
  return Constraint::make(*this, LayoutRelation::equal, constant);
}
std::shared_ptr<Constraint> Anchor::constraintGreaterThanOrEqualToConstant(double constant) const {
  return Constraint::make(*this, LayoutRelation::greaterThanOrEqual, constant);
}
std::shared_ptr<Constraint> Anchor::constraintLessThanOrEqualToConstant(double constant) const {
  return Constraint::make(*this, LayoutRelation::lessThanOrEqual, constant);
}

LayoutItem::~LayoutItem() {
  // Constraints kept elsewhere outlive their first item inactive.
  for (auto& c : constraints_) c->active_ = false;
}

std::shared_ptr<Constraint> Constraint::make(const Anchor& first, LayoutRelation relation, const Anchor& second,
                                             double multiplier, double constant) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<Constraint> c(new Constraint());
  c->first_ = first;
  c->second_ = second;
  c->relation_ = relation;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

std::shared_ptr<Constraint> Constraint::make(const Anchor& first, LayoutRelation relation, double constant) {
  return make(first, relation, Anchor{}, 1, constant);
}

void Constraint::activate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (const auto& c : constraints) {
    if (c) c->setActive(true);
  }
}

void Constraint::deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (const auto& c : constraints) {
    if (c) c->setActive(false);
  }
}

void Constraint::setActive(bool active) {
  LayoutItem* owner = first_.item.get();
  // Asking for the state it already has returns early, which keeps a constraint from being listed
  // twice.
  if (active == active_ || !owner) return;
  auto& list = owner->constraints_;
  if (active) {
    auto me = self();
    // Returns before the flag changes, so a constraint that cannot get a shared pointer to itself
    // stays inactive and unlisted.
    if (!me) return;
    list.push_back(std::move(me));
  } else {
    std::erase_if(list, [this](const std::shared_ptr<Constraint>& c) { return c.get() == this; });
  }
  active_ = active;
}

// Constant, priority and active state are left out on purpose: View::updateConstraints uses this
// to find the constraint whose constant and priority it should replace.
bool Constraint::sameRelationAs(const Constraint& other) const {
  return firstItem() == other.firstItem() && firstAttribute() == other.firstAttribute() &&
         relation_ == other.relation_ && secondItem() == other.secondItem() &&
         secondAttribute() == other.secondAttribute() && multiplier_ == other.multiplier_;
}

std::string Constraint::description() const {
  auto side = [](const Anchor& a) {
    LayoutItem* item = a.item.get();
    // An item that is null prints as a question mark, so a constraint can still be described after
    // its view has gone.
    return (item ? item->layoutName() : std::string("?")) + "." + attributeName(a.attribute);
  };
  std::string text = side(first_) + " " + relationSymbol(relation_);
  // Decided by the attribute and not by the item, so a second side with a null item still prints
  // as a relation, such as "Label.top == ?.bottom + 10".
  bool hasSecond = second_.attribute != LayoutAttribute::notAnAttribute;
  if (hasSecond) {
    text += " " + side(second_);
    if (multiplier_ != 1) text += " * " + number(multiplier_);
    // The sign becomes the operator: 16 prints as " + 16", -8 as " - 8", and 0 adds nothing. A
    // constant-only constraint prints its number as it is, zero included.
    if (constant_ > 0) text += " + " + number(constant_);
    if (constant_ < 0) text += " - " + number(-constant_);
  } else {
    text += " " + number(constant_);
  }
  if (priority_ != kLayoutPriorityRequired) text += " @" + number(priority_);
  return text;
}

}  // namespace ui
