/*
 * Checks when a view redraws and where strokes end up. A view that counts its drawRect calls is
 * laid out, moved, resized and invalidated, and a bare DrawingContext shows that strokes need one
 * to be kept.
 */
#include "platform/ui/Drawing.h"

#include <gtest/gtest.h>

#include "platform/ui/View.h"

namespace ui {
namespace {

class Diagonal : public View {
 public:
  using View::View;
  int draws = 0;
  void drawRect(Rect rect) override {
    ++draws;
    strokeLine({0, 0}, {rect.width(), rect.height()}, Color::black(), 2);
  }
};

TEST(DrawingTest, AViewKeepsWhatItsDrawRectStrokedAndDrawsAgainOnlyWhenAsked) {
  auto view = std::make_shared<Diagonal>(Rect{0, 0, 10, 20});
  view->layoutIfNeeded();
  EXPECT_EQ(view->strokes(), (std::vector<Stroke>{{{0, 0}, {10, 20}, Color::black(), 2}}));
  view->layoutIfNeeded();
  EXPECT_EQ(view->draws, 1);

  view->setFrame({5, 5, 10, 20});
  view->layoutIfNeeded();
  EXPECT_EQ(view->draws, 1) << "moving is no reason to draw";
  // A new size does call for drawing, which makes this the second draw; setNeedsDisplay below
  // brings the third.
  view->setFrame({5, 5, 30, 40});
  view->layoutIfNeeded();
  EXPECT_EQ(view->strokes().at(0).to, (Point{30, 40}));
  view->setNeedsDisplay();
  view->displayIfNeeded();
  EXPECT_EQ(view->draws, 3);
  EXPECT_EQ(view->strokes().size(), 1u) << "each drawing replaces the last";
}

TEST(DrawingTest, StrokesOutsideADrawingAreDropped) {
  // No context exists yet, so this stroke is lost and only the one after the context's creation is
  // counted.
  strokeLine({0, 0}, {1, 1}, Color::black(), 1);
  DrawingContext context;
  strokeLine({0, 0}, {1, 1}, Color::black(), 1);
  EXPECT_EQ(context.takeStrokes().size(), 1u);
}

}  // namespace
}  // namespace ui
