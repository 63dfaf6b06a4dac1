#pragma once

#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

// One straight line a view drew, in its own coordinates.
struct Stroke {
  Point from;
  Point to;
  Color color;
  double lineWidth = 1;
  bool operator==(const Stroke&) const = default;
};

// The drawing of one drawRect call on this thread: strokeLine adds to the innermost context.
// Made by View::displayIfNeeded; strokes drawn outside any context are dropped. Main thread.
class DrawingContext {
 public:
  DrawingContext();
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  std::vector<Stroke> takeStrokes() { return std::move(strokes_); }

 private:
  friend void strokeLine(Point from, Point to, const Color& color, double lineWidth);

  std::vector<Stroke> strokes_;
  DrawingContext* outer_;
};

void strokeLine(Point from, Point to, const Color& color, double lineWidth);

}  // namespace ui
