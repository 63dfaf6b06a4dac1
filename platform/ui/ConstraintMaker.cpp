/*
 * Turns chained descriptions into constraints and attaches them to a view. Each call on the maker
 * starts a line that gathers attributes, each with its own constant, then a relation, a target and
 * adjustments. Constraints are made when a line is first asked for them and then kept, so a later
 * offset, inset or multiplier no longer reaches them, while a priority does. The View methods run
 * the closure, collect the lines in order, and remember what they activate so that it can be
 * updated or removed.
 */
#include "platform/ui/ConstraintMaker.h"

#include <stdexcept>

#include "platform/ui/View.h"

namespace ui {
namespace {

bool isDimension(LayoutAttribute a) { return a == LayoutAttribute::width || a == LayoutAttribute::height; }

// Signs turn an inset into a constant that moves inwards. With left 20 and right 10, leading gets
// 20, trailing -10, width -30 and centerX 5, the shift of the middle of the inset area.
double insetFor(LayoutAttribute attribute, const EdgeInsets& i) {
  switch (attribute) {
    case LayoutAttribute::top: return i.top;
    case LayoutAttribute::left:
    case LayoutAttribute::leading: return i.left;
    case LayoutAttribute::bottom: return -i.bottom;
    case LayoutAttribute::right:
    case LayoutAttribute::trailing: return -i.right;
    case LayoutAttribute::width: return -(i.left + i.right);
    case LayoutAttribute::height: return -(i.top + i.bottom);
    case LayoutAttribute::centerX: return (i.left - i.right) / 2;
    case LayoutAttribute::centerY: return (i.top - i.bottom) / 2;
    case LayoutAttribute::notAnAttribute: return 0;
  }
  return 0;
}

}  // namespace

ConstraintDescription& ConstraintDescription::add(LayoutAttribute attribute) {
  attributes_.push_back(attribute);
  // Keeps constants_ the same length as attributes_; the two are read by the same index.
  constants_.push_back(0);
  return *this;
}

ConstraintDescription& ConstraintDescription::edges() {
  return add(LayoutAttribute::top).add(LayoutAttribute::left).add(LayoutAttribute::bottom).add(LayoutAttribute::right);
}

ConstraintDescription& ConstraintDescription::size() { return add(LayoutAttribute::width).add(LayoutAttribute::height); }

ConstraintDescription& ConstraintDescription::center() {
  return add(LayoutAttribute::centerX).add(LayoutAttribute::centerY);
}

ConstraintDescription& ConstraintDescription::equalTo(const std::shared_ptr<View>& view) {
  // The cast selects the LayoutItem pointer alternative of Target. A null view is stored as null
  // and makes build throw.
  return relate(LayoutRelation::equal, static_cast<LayoutItem*>(view.get()));
}

ConstraintDescription& ConstraintDescription::relate(LayoutRelation relation, Target target) {
  relation_ = relation;
  target_ = std::move(target);
  // A size or number overwrites the constants, so attributes must come before the target and
  // offsets after it: equalTo(44).offset(6) gives 50, but offset(6).equalTo(44) gives 44.
  if (auto* size = std::get_if<Size>(&target_)) {
    for (size_t i = 0; i < attributes_.size(); ++i) {
      constants_[i] = attributes_[i] == LayoutAttribute::height ? size->height : size->width;
    }
  } else if (auto* constant = std::get_if<double>(&target_)) {
    for (double& c : constants_) c = *constant;
  }
  return *this;
}

ConstraintDescription& ConstraintDescription::offset(double amount) {
  for (double& c : constants_) c += amount;
  return *this;
}

ConstraintDescription& ConstraintDescription::inset(EdgeInsets insets) {
  for (size_t i = 0; i < attributes_.size(); ++i) constants_[i] += insetFor(attributes_[i], insets);
  return *this;
}

ConstraintDescription& ConstraintDescription::multipliedBy(double multiplier) {
  multiplier_ = multiplier;
  return *this;
}

ConstraintDescription& ConstraintDescription::priority(float priority) {
  priority_ = priority;
  // Constraints already made are updated too, so a priority still counts after constraint() has
  // been called on the line.
  for (auto& c : made_) c->setPriority(priority);
  return *this;
}

std::shared_ptr<Constraint> ConstraintDescription::build(LayoutAttribute attribute, size_t index) const {
  Anchor first = view_->anchor(attribute);
  double constant = constants_[index];
  Anchor second;
  if (const auto* anchor = std::get_if<Anchor>(&target_)) {
    // An anchor target is used for each attribute of the line, whereas a view, guide or superview
    // supplies its anchor for the same attribute.
    second = *anchor;
  } else if (auto* const* item = std::get_if<LayoutItem*>(&target_)) {
    if (!*item) throw std::logic_error("constraint to a missing view");
    second = (*item)->anchor(attribute);
  } else if (std::holds_alternative<Superview>(target_) ||
             (std::holds_alternative<double>(target_) && !isDimension(attribute))) {
    View* superview = view_->superview();
    if (!superview) throw std::logic_error(view_->layoutName() + " has no superview to constrain to");
    second = superview->anchor(attribute);
  }
  // With no second item the constraint is constant-only, and multiplier_ is not used.
  auto c = second.item ? Constraint::make(first, relation_, second, multiplier_, constant)
                       : Constraint::make(first, relation_, constant);
  c->setPriority(priority_);
  return c;
}

const std::vector<std::shared_ptr<Constraint>>& ConstraintDescription::constraints() {
  // Built once, so repeated calls return the same objects and a pointer captured inside the
  // closure is the one that gets activated.
  if (made_.empty()) {
    for (size_t i = 0; i < attributes_.size(); ++i) made_.push_back(build(attributes_[i], i));
  }
  return made_;
}

std::shared_ptr<Constraint> ConstraintDescription::constraint() {
  const auto& all = constraints();
  return all.empty() ? nullptr : all.front();
}

ConstraintDescription& ConstraintMaker::line() {
  // Held by pointer so that references returned to the closure stay valid when lines_ grows.
  lines_.push_back(std::unique_ptr<ConstraintDescription>(new ConstraintDescription(view_)));
  return *lines_.back();
}

std::vector<std::shared_ptr<Constraint>> ConstraintMaker::constraints() {
  std::vector<std::shared_ptr<Constraint>> all;
  for (auto& line : lines_) {
    const auto& made = line->constraints();
    all.insert(all.end(), made.begin(), made.end());
  }
  return all;
}

void View::makeConstraints(const std::function<void(ConstraintMaker&)>& build) {
  ConstraintMaker maker(*this);
  build(maker);
  translatesAutoresizing_ = false;
  // The lines are all built before the loop body runs, so if build throws, none of them has been
  // activated here.
  for (auto& c : maker.constraints()) {
    c->setActive(true);
    madeConstraints_.push_back(std::move(c));
  }
}

void View::remakeConstraints(const std::function<void(ConstraintMaker&)>& build) {
  removeConstraints();
  makeConstraints(build);
}

void View::updateConstraints(const std::function<void(ConstraintMaker&)>& build) {
  ConstraintMaker maker(*this);
  build(maker);
  translatesAutoresizing_ = false;
  for (auto& c : maker.constraints()) {
    // Matches only active constraints made earlier through a maker. If top was 10 and the closure
    // now says 24, the existing object gets 24 and the new one is dropped, so pointers held
    // elsewhere keep working.
    auto existing = std::find_if(madeConstraints_.begin(), madeConstraints_.end(), [&](const auto& made) {
      return made->isActive() && made->sameRelationAs(*c);
    });
    if (existing != madeConstraints_.end()) {
      (*existing)->setConstant(c->constant());
      (*existing)->setPriority(c->priority());
    } else {
      c->setActive(true);
      madeConstraints_.push_back(std::move(c));
    }
  }
}

void View::removeConstraints() {
  // Deactivation comes first because clearing alone would leave the constraints active in their
  // items' lists. Constraints activated without a maker are not touched.
  Constraint::deactivate(madeConstraints_);
  madeConstraints_.clear();
}

}  // namespace ui
