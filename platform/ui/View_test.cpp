/*
 * Checks views on their own, with no window: links between parent and child, when layout runs, how
 * animations are applied and recorded, and how tint passes down the tree. Row stands in for a
 * screen's view and counts its layout passes.
 */
#include "platform/ui/View.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {

// A view that builds its subviews and constraints in its own constructor, as screens do.
class Row : public View {
 public:
  // No shared_ptr owns the row while its constructor runs, so links made here cannot depend on
  // shared_from_this. The title already exists, although declared further down, because member
  // initialisers run before this body.
  Row() {
    addSubview(title);
    title->makeConstraints([](ConstraintMaker& make) { make.centerY().equalToSuperview(); });
  }
  int layouts = 0;
  void layoutSubviews() override { ++layouts; }
  std::shared_ptr<Label> title = std::make_shared<Label>();
};

TEST(ViewTest, ViewsBuiltInTheirConstructorKnowTheirSuperview) {
  auto row = std::make_shared<Row>();
  EXPECT_EQ(row->title->superview(), row.get());
  EXPECT_EQ(row->title->constraints().front()->secondItem(), row.get());
  // Once the row is gone, the title that outlives it refers to nothing.
  std::shared_ptr<Label> title = row->title;
  // This drops the row's only owner. Both back references in the title must turn null instead of
  // dangling.
  row.reset();
  EXPECT_EQ(title->superview(), nullptr);
  EXPECT_EQ(title->constraints().front()->secondItem(), nullptr);
}

TEST(ViewTest, SubviewsMoveAndCyclesAreRefused) {
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  a->addSubview(b);
  b->addSubview(c);
  c->addSubview(a);  // would make a cycle
  EXPECT_EQ(a->superview(), nullptr);
  a->addSubview(c);  // moves c from b to a
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(c->superview(), a.get());
  // The list runs from back to front: b, c before this call and c, b after it. Bringing c to the
  // front then restores b, c.
  a->insertSubviewBelow(c, *b);
  EXPECT_EQ(a->subviews().front(), c);
  a->bringSubviewToFront(*c);
  EXPECT_EQ(a->subviews().back(), c);
}

TEST(ViewTest, LayoutRunsWhereNeededOnly) {
  auto row = std::make_shared<Row>();
  // A new view needs layout, so the first call runs it and the second finds nothing to do. Below,
  // a new size asks for layout again, while a new origin alone does not.
  row->layoutIfNeeded();
  row->layoutIfNeeded();
  EXPECT_EQ(row->layouts, 1);
  row->setFrame({0, 0, 10, 10});
  row->layoutIfNeeded();
  EXPECT_EQ(row->layouts, 2);
  row->setFrame({5, 5, 10, 10});  // moved, same size
  row->layoutIfNeeded();
  EXPECT_EQ(row->layouts, 2);
}

TEST(ViewTest, AnimationsApplyAtOnceAndAreRecorded) {
  // The records are shared by the whole process; entries left by an earlier test would shift the
  // indexes used below.
  clearAnimationRecords();
  View view;
  bool finished = false;
  // The blocks capture locals by reference, which works because both have run before animate
  // returns. The duration and delay are only recorded, not waited for.
  View::animate(
      0.3, 0.15, kAnimationBeginFromCurrentState, [&] { view.setAlpha(0); }, [&](bool done) { finished = done; });
  View::transition(view, 0.05, kAnimationTransitionCrossDissolve, [&] { view.setTintColor(Color::black()); });
  EXPECT_EQ(view.alpha(), 0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(view.tintColor(), Color::black());
  const auto& records = animationRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, "animate");
  EXPECT_DOUBLE_EQ(records[0].duration, 0.3);
  EXPECT_DOUBLE_EQ(records[0].delay, 0.15);
  EXPECT_EQ(records[0].options, kAnimationBeginFromCurrentState);
  EXPECT_EQ(records[1].kind, "transition");
  EXPECT_EQ(records[1].options, kAnimationTransitionCrossDissolve);
}

TEST(ViewTest, TintAndColoursFollowTheTree) {
  auto parent = std::make_shared<View>();
  auto child = std::make_shared<View>();
  parent->addSubview(child);
  // With no tint set on either view the default is system blue; once the parent has one, the child
  // reports it without a tint of its own.
  EXPECT_EQ(child->tintColor(), Color::systemBlue());
  parent->setTintColor(Color::hex(0x272E7B));
  EXPECT_EQ(child->tintColor(), Color::hex(0x272E7B));
  Color dynamic = Color::dynamic(Color::hex(0xF7F7F7), Color::hex(0x090A1E));
  EXPECT_EQ(dynamic.description(), "#F7F7F7/#090A1E");
  EXPECT_EQ(dynamic.resolved(UserInterfaceStyle::dark), Color::hex(0x090A1E).light());
  // Half of 255 is 127.5, which rounds up to 128, hence the alpha byte 80.
  EXPECT_EQ(Color::whiteColor().withAlphaComponent(0.5).description(), "#FFFFFF80");
}

}  // namespace
}  // namespace ui
