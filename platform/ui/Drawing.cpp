/*
 * A thread-local pointer to the newest DrawingContext forms a stack through outer_, so contexts
 * must end in reverse order of their creation.
 */
#include "platform/ui/Drawing.h"

namespace ui {
namespace {

thread_local DrawingContext* current = nullptr;

}  // namespace

DrawingContext::DrawingContext() : outer_(current) { current = this; }

DrawingContext::~DrawingContext() { current = outer_; }

void strokeLine(Point from, Point to, const Color& color, double lineWidth) {
  if (current) current->strokes_.push_back({from, to, color, lineWidth});
}

}  // namespace ui
