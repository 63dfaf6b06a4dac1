/*
 * Records a scroll request, moves the bounds origin and then tells the delegate.
 */
#include "platform/ui/ScrollView.h"

namespace ui {

void ScrollView::scrollTo(Point offset, bool animated, std::optional<IndexPath> indexPath) {
  lastScrollRequest_ = ScrollRequest{offset, animated, indexPath};
  Rect b = bounds();
  b.origin = offset;
  setBounds(b);
  // Keeps this view alive should a delegate callback drop the last other reference.
  auto keep = self();
  if (auto delegate = scrollViewDelegate()) {
    delegate->scrollViewDidScroll(*this);
    if (animated) delegate->scrollViewDidEndScrollingAnimation(*this);
  }
}

}  // namespace ui
