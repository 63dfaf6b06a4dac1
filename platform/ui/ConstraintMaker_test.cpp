/*
 * Checks that the chained calls on a ConstraintMaker record the expected constraints, mostly by
 * comparing each constraint's description text. The fixture puts two siblings, child and other,
 * under one parent, and their identifiers appear in that text as View#child and so on. Tests then
 * make, swap, update or remake constraints and read back the view's list. Several keep a shared
 * pointer to a constraint as well, to see what happens to it once the list or the view is gone.
 */
#include "platform/ui/ConstraintMaker.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace ui {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps the order of the input, so the matchers used on the result check the order in which
// constraints were recorded too.
std::vector<std::string> descriptions(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  std::vector<std::string> out;
  for (const auto& c : constraints) out.push_back(c->description());
  return out;
}

class ConstraintMakerTest : public ::testing::Test {
 protected:
  // The three views exist before this body runs, because default member initializers come first
  // even when they are declared further down. Both children need the parent set here, since
  // equalToSuperview throws without one.
  ConstraintMakerTest() {
    parent->setAccessibilityIdentifier("parent");
    child->setAccessibilityIdentifier("child");
    other->setAccessibilityIdentifier("other");
    parent->addSubview(child);
    parent->addSubview(other);
  }
  std::shared_ptr<View> parent = std::make_shared<View>();
  std::shared_ptr<View> child = std::make_shared<View>();
  std::shared_ptr<View> other = std::make_shared<View>();
};

// Each row pairs one chain of calls with the full list it must record. An inset follows the edge,
// so inset(16) gives left + 16 but right - 16, while an offset is added as written, so offset(-8)
// on bottom gives - 8. dividedBy(2) is recorded as a multiplier of 0.5.
TEST_F(ConstraintMakerTest, LinesBecomeRecordedConstraints) {
  struct Case {
    const char* name;
    // The second argument is the sibling view; rows that relate child only to its superview or to
    // a number leave it unnamed.
    std::function<void(ConstraintMaker&, View& other)> build;
    std::vector<std::string> expected;
  } cases[] = {
      {"insets move edges inwards",
       [](ConstraintMaker& make, View&) { make.left().right().equalToSuperview().inset(16); },
       {"View#child.left == View#parent.left + 16", "View#child.right == View#parent.right - 16"}},
      {"edges with no inset", [](ConstraintMaker& make, View&) { make.edges().equalToSuperview(); },
       {"View#child.top == View#parent.top", "View#child.left == View#parent.left",
        "View#child.bottom == View#parent.bottom", "View#child.right == View#parent.right"}},
      {"an anchor with an offset",
       [](ConstraintMaker& make, View& other) { make.top().equalTo(other.bottomAnchor()).offset(10); },
       {"View#child.top == View#other.bottom + 10"}},
      {"a view means its same attribute",
       [](ConstraintMaker& make, View& other) { make.centerY().equalTo(other); },
       {"View#child.centerY == View#other.centerY"}},
      {"a number is a constant for a dimension",
       [](ConstraintMaker& make, View&) { make.height().equalTo(44); }, {"View#child.height == 44"}},
      {"a number is an offset from the superview otherwise",
       [](ConstraintMaker& make, View&) { make.top().equalTo(68); }, {"View#child.top == View#parent.top + 68"}},
      {"a size", [](ConstraintMaker& make, View&) { make.size().equalTo(Size{28, 20}); },
       {"View#child.width == 28", "View#child.height == 20"}},
      {"a multiplier and a priority",
       [](ConstraintMaker& make, View& other) { make.width().equalTo(other).dividedBy(2).priority(750); },
       {"View#child.width == View#other.width * 0.5 @750"}},
      {"relations", [](ConstraintMaker& make, View&) { make.bottom().lessThanOrEqualToSuperview().offset(-8); },
       {"View#child.bottom <= View#parent.bottom - 8"}},
  };
  for (const Case& c : cases) {
    // Child is shared by all rows, so the constraints of the row before must go first, or they
    // would show up in this row's list.
    child->removeConstraints();
    child->makeConstraints([&](ConstraintMaker& make) { c.build(make, *other); });
    EXPECT_THAT(descriptions(child->constraints()), ElementsAreArray(c.expected)) << c.name;
    // No row touches this flag itself, so it is makeConstraints that must have left it off.
    EXPECT_FALSE(child->translatesAutoresizingMaskIntoConstraints()) << c.name;
  }
}

TEST_F(ConstraintMakerTest, SwappingConstraintPairsKeepsOnlyTheActiveOnes) {
  std::shared_ptr<Constraint> foldedTrailing, unfoldedTrailing;
  child->makeConstraints([&](ConstraintMaker& make) { make.leading().equalToSuperview(); });
  // Made straight from anchors and not through a maker, so the test decides when each one is
  // active. Both pin the same trailing edge, to the parent or to the sibling.
  foldedTrailing = child->trailingAnchor().constraintEqualTo(parent->trailingAnchor(), -21);
  unfoldedTrailing = child->trailingAnchor().constraintEqualTo(other->trailingAnchor(), -21);

  // The old constraint is switched off before the new one is switched on, so the two rival
  // trailing constraints are not active together at any point.
  auto fold = [&] {
    Constraint::deactivate({unfoldedTrailing});
    Constraint::activate({foldedTrailing});
  };
  auto unfold = [&] {
    Constraint::deactivate({foldedTrailing});
    Constraint::activate({unfoldedTrailing});
  };
  // The third call activates a constraint that was already active once and then dropped; it must
  // come back a single time, with no trace of the other.
  fold();
  unfold();
  fold();
  EXPECT_TRUE(foldedTrailing->isActive());
  EXPECT_FALSE(unfoldedTrailing->isActive());
  // The leading constraint made at the start belongs to neither pair and must survive all the
  // swaps.
  EXPECT_THAT(descriptions(child->constraints()),
              ElementsAre("View#child.leading == View#parent.leading", "View#child.trailing == View#parent.trailing - 21"));

  // The list above has just shown the trailing constraint in last place, so back() reads the same
  // object and must see the new constant without being activated again.
  foldedTrailing->setConstant(-30);
  EXPECT_EQ(child->constraints().back()->constant(), -30);
}

TEST_F(ConstraintMakerTest, UpdateChangesMatchingConstantsAndRemakeReplacesAll) {
  // Held outside the maker so that the test can tell a changed constraint from a replaced one.
  std::shared_ptr<Constraint> bottom;
  child->makeConstraints([&](ConstraintMaker& make) {
    make.left().right().equalToSuperview();
    bottom = make.bottom().equalToSuperview().constraint();
  });
  // The same attribute and relation as before, with only the constant differing, so the existing
  // constraint is changed in place: the held pointer reads -336 and the count stays at left, right
  // and bottom.
  child->updateConstraints([](ConstraintMaker& make) { make.bottom().equalToSuperview().offset(-336); });
  EXPECT_EQ(bottom->constant(), -336);
  EXPECT_EQ(child->constraints().size(), 3u);

  // Unlike an update, this also drops constraints the block doesn't mention, so the held bottom
  // goes inactive and height alone remains.
  child->remakeConstraints([](ConstraintMaker& make) { make.height().equalTo(198); });
  EXPECT_FALSE(bottom->isActive());
  EXPECT_THAT(descriptions(child->constraints()), ElementsAre("View#child.height == 198"));
}

TEST_F(ConstraintMakerTest, ConstraintToAMissingSuperviewIsAProgrammingError) {
  auto loose = std::make_shared<View>();
  EXPECT_THROW(loose->makeConstraints([](ConstraintMaker& make) { make.top().equalToSuperview(); }), std::logic_error);
  // The failed call must leave no half-made constraint behind in the view.
  EXPECT_TRUE(loose->constraints().empty());
}

TEST_F(ConstraintMakerTest, ConstraintsOutliveTheirViewInactive) {
  std::shared_ptr<Constraint> kept;
  {
    auto temporary = std::make_shared<View>();
    parent->addSubview(temporary);
    kept = temporary->heightAnchor().constraintEqualToConstant(42);
    kept->setActive(true);
    // Drops the parent's reference, so the view is destroyed when temporary goes out of scope at
    // the end of this block.
    temporary->removeFromSuperview();
  }
  EXPECT_FALSE(kept->isActive());
  // The constraint doesn't own its view: holding one keeps no view alive, and its item reads as
  // null afterwards.
  EXPECT_EQ(kept->firstItem(), nullptr);
  // Activating a constraint whose view is gone must be ignored quietly and not throw.
  kept->setActive(true);
  EXPECT_FALSE(kept->isActive());
}

}  // namespace
}  // namespace ui
