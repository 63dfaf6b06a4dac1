/*
 * Holds the state of a page indicator and renders it as one line of text on request. The setters
 * store what they are given, with no range check and no callback, so they can be called in any
 * order.
 */
#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// The row of dots that shows which page is on screen.
class PageControl : public Control {
 public:
  explicit PageControl(Rect frame = {}) : Control(frame) {}

  int numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(int pages) { numberOfPages_ = pages; }
  int currentPage() const { return currentPage_; }
  // Counts from zero, while renderedLine counts from one: page 0 of 2 reads "page 1 of 2".
  void setCurrentPage(int page) { currentPage_ = page; }
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
  const std::optional<Color>& pageIndicatorTintColor() const { return pageIndicatorTint_; }
  void setPageIndicatorTintColor(std::optional<Color> color) { pageIndicatorTint_ = std::move(color); }
  const std::optional<Color>& currentPageIndicatorTintColor() const { return currentPageIndicatorTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> color) { currentPageIndicatorTint_ = std::move(color); }

  // page 1 of 2
  std::string renderedLine() const override;

 private:
  int numberOfPages_ = 0;
  int currentPage_ = 0;
  bool hidesForSinglePage_ = false;
  // Empty until a caller sets a tint; neither tint shows in renderedLine.
  std::optional<Color> pageIndicatorTint_;
  std::optional<Color> currentPageIndicatorTint_;
};

}  // namespace ui
